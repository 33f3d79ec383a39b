#pragma once
// [SECTION] Animation controller
// Named triggers that play clips (timelines) on the animator's object:
//   "clips": [ { "trigger": "DoSplash", "timeline": "timelines/Splash.json", "wrap": "None" } ]
// SetTrigger(name) starts that clip from time 0 at once (a clip already playing restarts); clips'
// events call bound operations of components ("object" defaults to the animator's own object). A
// name no clip answers to is reported on standard error and changes nothing. Time moves on in the
// late step from the frame after the trigger, as for the timeline player.
#include <string>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/core/Component.h"

namespace pl {

struct AnimatorClip {
  static constexpr const char* kTypeName = "AnimatorClip";
  static void describe(Describe<AnimatorClip>& d);

  std::string trigger;
  TimelineBinding timeline;
  TimelineWrap wrap = TimelineWrap::None;
};

template <>
struct FieldTraits<AnimatorClip> : FieldTraitsBase<AnimatorClip> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string typeName() {
    return "clip {\"trigger\": NAME, \"timeline\": TIMELINE, \"wrap\": \"Hold\"|\"Loop\"|\"None\"}";
  }
  static void read(const Json& v, AnimatorClip& out, LoadContext& ctx);
  static Json write(const AnimatorClip& c) { return writeRecord(typeInfoOf<AnimatorClip>(), &c); }
  static Json schema() { return schema::record(typeInfoOf<AnimatorClip>()); }
  static void copy(const AnimatorClip& src, AnimatorClip& dst, CopyContext& ctx) {
    copyRecord(typeInfoOf<AnimatorClip>(), &src, &dst, ctx);
  }
};

class Animator : public Component, public TimelineClock {
  PL_COMPONENT(Animator)

 public:
  static void describe(Describe<Animator>& d);

  std::vector<AnimatorClip> clips;
  std::string entryTrigger;  // a clip started at creation; empty: none
  std::string currentClip;   // trigger of the clip playing or last played

  void SetTrigger(const std::string& name);
  void Stop();
  const AnimatorClip* findClip(const std::string& trigger) const;

 protected:
  void create() override;
  void lateUpdate() override;

 private:
  int current_ = -1;
  std::uint64_t startFrame_ = 0;
};

}  // namespace pl
