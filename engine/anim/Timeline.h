#pragma once
// [SECTION] Timelines: curves that drive scene values over time
// A timeline is scene data; its format (tracks, curves, events, seconds and beats) is in docs/FORMATS.md.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Reflection.h"

namespace pl {

class Object;

struct TimelineTrack {
  enum class Kind { Field, Transform, BlendShape, Material };
  enum class TransformPart { Position, Rotation, Scale };
  enum class MaterialKind { Float, Color, Vector, Tiling, Offset };

  Kind kind = Kind::Field;
  std::string objectPath = ".";
  std::string componentType;         // Field: the type; BlendShape, Material: optional filter
  const TypeInfo* type = nullptr;    // Field: the described type of componentType
  const FieldInfo* field = nullptr;  // Field
  TransformPart transform = TransformPart::Position;
  int blendShape = 0;
  std::string property;  // Material
  MaterialKind materialKind = MaterialKind::Float;
  std::vector<std::pair<int, Curve>> channels;  // channel index and its curve
  std::string origin;                           // "file:line:col" of the track, for messages

  // "WarpPlane: SkinnedMeshRenderer blend shape 3", for messages.
  std::string describe() const;
};

struct TimelineEvent {
  float time = 0;
  std::string objectPath = ".";
  std::string componentType;
  std::string operation;
  std::string origin;
};

struct Timeline {
  static constexpr const char* kAssetType = "timeline";

  float duration = 0;  // the end of playback, in seconds
  std::vector<TimelineTrack> tracks;
  std::vector<TimelineEvent> events;  // in time order
};

// Reads a timeline object; errors go through ctx (file, line, field).
void readTimeline(const Json& v, Timeline& out, LoadContext& ctx);
// Reads a timeline asset file; throws DataError "displayName:line:col: ...".
std::shared_ptr<Timeline> loadTimelineFile(const std::string& file, const std::string& displayName);
// Parses a timeline from JSON text (tools and tests); throws DataError.
std::shared_ptr<Timeline> parseTimeline(const std::string& text, const std::string& displayName);
// The JSON Schema of a timeline (a file's whole content, or a field's inline value), for the
// data schema's "$defs" entry "timeline"; it uses the scene's shared "curve" and "callTarget".
Json timelineSchema();

// What one track drives: the object, and for component tracks the component.
struct TrackTarget {
  Ref<Object> object;
  Ref<Component> component;
};

// A timeline with its targets bound in one scene: the value type of timeline fields. The timeline
// itself is shared (an asset may serve many players); the targets belong to the field.
class TimelineBinding {
 public:
  std::string assetPath;  // empty when inline or built in code
  std::shared_ptr<const Timeline> timeline;
  std::vector<TrackTarget> tracks;     // one per timeline track
  std::vector<Ref<Component>> events;  // one per timeline event

  // Binds in code: paths from `owner` ("." and "./Child") or the roots of owner's scene. Returns
  // "" when every track and event found its target, else one line per problem (the binding is
  // then left empty).
  std::string bind(std::shared_ptr<const Timeline> t, Object& owner);
  bool empty() const { return !timeline; }
  float duration() const { return timeline ? timeline->duration : 0.0f; }

  // Sets every live target to its value at `time`. Targets destroyed since binding are skipped.
  void apply(float time) const;
  // Calls the operations of events with from < time <= to (from <= time when includeFrom), in
  // time order. `keepGoing` is asked after each call: an operation may stop the playback.
  void fireEvents(float from, float to, bool includeFrom, const std::function<bool()>& keepGoing) const;
};

template <>
struct FieldTraits<TimelineBinding> : FieldTraitsBase<TimelineBinding> {
  static constexpr FieldKind kind = FieldKind::Record;
  static constexpr bool requiredByDefault = true;
  static std::string typeName() { return "timeline (an asset path or {\"tracks\": [...], \"events\": [...]})"; }
  static void read(const Json& v, TimelineBinding& out, LoadContext& ctx);
  static Json write(const TimelineBinding& b);
  // An asset path, or a timeline written in place (timelineSchema()).
  static Json schema() {
    return {{"anyOf", Json::array({{{"type", "string"}, {"minLength", 1}}, schema::def("timeline")})}};
  }
  static void copy(const TimelineBinding& src, TimelineBinding& dst, CopyContext& ctx);
};

// How playback ends: hold the last values (still playing), loop, or stop at the end.
enum class TimelineWrap { Hold, Loop, None };

// Playback state shared by the timeline player and the animator: the time and the play flags, as
// reflected fields of the component that derives from it.
struct TimelineClock {
  float time = 0;          // seconds into the timeline
  bool isPlaying = false;  // started and not stopped (paused counts as playing)
  bool isPaused = false;

  // From time 0: applies the values at 0 and fires the events at 0.
  void start(const TimelineBinding& b);
  // Halts and rewinds to 0; the driven values stay where they are.
  void halt();
  // Moves the time on by dt: wraps or ends, applies the values, fires the events passed.
  void advance(const TimelineBinding& b, TimelineWrap wrap, float dt);

 private:
  unsigned generation_ = 0;  // bumped by start and halt: an event that restarts or stops us ends the step
};

}  // namespace pl

PL_ENUM_NAMES(pl::TimelineWrap, {pl::TimelineWrap::Hold, "Hold"}, {pl::TimelineWrap::Loop, "Loop"},
              {pl::TimelineWrap::None, "None"});
