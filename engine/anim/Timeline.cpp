// Index of this file:
// [SECTION] Reading: timeline files, their tracks (curves per channel) and events
// [SECTION] Binding: a track to its component, field, blend shape or material; applying a time
//           and firing the events between two times
// [SECTION] Scene data: a timeline field (a file name or an inline timeline) read, written, copied
// [SECTION] Playback: the clock that starts, halts, advances and wraps

#include "engine/anim/Timeline.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/FileText.h"
#include "engine/core/JsonLocator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"

namespace pl {

// [SECTION] Reading

namespace {

// Errors inside a timeline asset file: positions come from the file's own text. References and
// nested assets have no meaning there (targets are bound by the scene that names the file).
class TimelineFileContext final : public LoadContext {
 public:
  // The locator must come from the same parse as the Json being read, since it maps JSON pointers
  // to positions in that text.
  TimelineFileContext(std::string displayName, JsonLocator locator)
      : name_(std::move(displayName)), locator_(std::move(locator)) {}

  // Looks up the current path and drops its last token until the locator knows a position, so an
  // error about a missing key points at the nearest enclosing value. If "/tracks/0/curve" is not
  // in the text, the position of "/tracks/0" is used. When even the root has no position, the file
  // name alone is left. The loop works on a copy, so pointer_ stays as the readers built it.
  std::string where() const override {
    std::vector<std::string> tokens = pointer_;
    for (;;) {
      std::string p;
      for (const std::string& t : tokens) p += "/" + t;
      const TextPosition pos = locator_.find(p);
      if (pos.line > 0) return name_ + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ": ";
      if (tokens.empty()) return name_ + ": ";
      tokens.pop_back();
    }
  }
  // Each push needs its pop on a path that goes on reading. A path that ends in fail may leave
  // tokens behind, because reading stops there.
  void push(const std::string& key) override { pointer_.push_back(jsonPointerToken(key)); }
  void push(std::size_t index) override { pointer_.push_back(std::to_string(index)); }
  void pop() override { pointer_.pop_back(); }
  void deferRef(const std::string&, bool, const std::string&, const std::string&,
                std::function<bool(Tracked*)>) override {
    fail("a timeline file holds no references");
  }
  Tracked* templateRoot(const std::string&) override { fail("a timeline file holds no templates"); }
  std::shared_ptr<void> asset(const std::string&, const std::string&,
                              const std::function<std::shared_ptr<void>(const std::string&)>&) override {
    fail("a timeline file names no other assets");
  }

 private:
  std::string name_;
  JsonLocator locator_;
  std::vector<std::string> pointer_;
};

// "file:line:col" of the value being read, without the trailing ": ".
std::string originOf(LoadContext& ctx) {
  // The position is kept as text in the track or event, because binding reports problems after the
  // context has moved on.
  std::string w = ctx.where();
  while (!w.empty() && (w.back() == ' ' || w.back() == ':')) w.pop_back();
  return w;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The place of a name in this list is the channel index that is later handed to setChannel, so the
// order matters. A field with one number gets the single name "value", and names stop at four.
std::vector<std::string> channelNames(FieldKind kind, int count) {
  if (count == 1) return {"value"};
  static const char* xyzw[] = {"x", "y", "z", "w"};
  static const char* rgba[] = {"r", "g", "b", "a"};
  std::vector<std::string> out;
  for (int i = 0; i < count && i < 4; ++i) out.push_back(kind == FieldKind::Color ? rgba[i] : xyzw[i]);
  return out;
}

// The key must be present: the callers test contains first. The token is pushed before the checks
// so that an error points at the value itself, and the type is tested before the text is taken
// out.
std::string text(const Json& v, const char* key, LoadContext& ctx) {
  ctx.push(key);
  if (!v[key].is_string() || v[key].get<std::string>().empty())
    ctx.fail(std::string("expected a non-empty text for \"") + key + "\"");
  std::string s = v[key].get<std::string>();
  ctx.pop();
  return s;
}

// The dereference relies on fail not returning, so callers get a usable type or the read ends
// here.
const TypeInfo& componentType(const std::string& name, LoadContext& ctx) {
  const TypeInfo* type = ComponentRegistry::instance().find(name);
  if (!type) ctx.fail("unknown component type \"" + name + "\"");
  return *type;
}

// Keys are sorted by time, so the last one is the latest. A curve without keys adds nothing to the
// duration.
float lastTime(const Curve& c) { return c.keys().empty() ? 0.0f : c.keys().back().time; }

// "curve" (with "channel" when the value has several) or "curves": {NAME: CURVE}.
void readCurves(const Json& v, const std::vector<std::string>& names, TimelineTrack& track, LoadContext& ctx) {
  // Equal flags mean that the track has no curve at all or two competing sources, and both cases
  // are refused.
  const bool one = v.contains("curve"), many = v.contains("curves");
  if (one == many) ctx.fail("a track needs either \"curve\" or \"curves\" (channels: " + joined(names) + ")");
  if (one) {
    // Stays 0 when "channel" is left out, which is accepted just for a value with a single
    // channel. With several channels the branch below refuses the track rather than picking one.
    int channel = 0;
    if (v.contains("channel")) {
      ctx.push("channel");
      const Json& c = v["channel"];
      if (c.is_string()) {
        const auto it = std::find(names.begin(), names.end(), c.get<std::string>());
        if (it == names.end())
          ctx.fail("no channel \"" + c.get<std::string>() + "\" (channels: " + joined(names) + ")");
        channel = static_cast<int>(it - names.begin());
      } else if (c.is_number_integer() && c.get<long long>() >= 0 &&
                 c.get<long long>() < static_cast<long long>(names.size())) {
        // The range was tested as long long before this narrowing: 4294967297 cut to an int would
        // be 1 and pass for a real channel.
        channel = c.get<int>();
      } else {
        ctx.fail("expected a channel name (" + joined(names) + ") or an index from 0 to " +
                 std::to_string(names.size() - 1));
      }
      ctx.pop();
    } else if (names.size() > 1) {
      ctx.fail("this value has channels " + joined(names) + ": give \"channel\" with \"curve\", or \"curves\"");
    }
    ctx.push("curve");
    Curve curve;
    FieldTraits<Curve>::read(v["curve"], curve, ctx);
    ctx.pop();
    track.channels.emplace_back(channel, std::move(curve));
    return;
  }
  if (v.contains("channel")) {
    ctx.push("channel");
    ctx.fail("\"channel\" goes with \"curve\"; \"curves\" names its channels itself");
  }
  ctx.push("curves");
  const Json& curves = v["curves"];
  if (!curves.is_object() || curves.empty())
    ctx.fail("expected {CHANNEL: CURVE, ...} with channels from " + joined(names));
  for (const auto& [key, value] : curves.items()) {
    ctx.push(key);
    // Names are turned into indices here, so apply never has to compare channel names while
    // playing.
    const auto it = std::find(names.begin(), names.end(), key);
    if (it == names.end()) ctx.fail("no channel \"" + key + "\" (channels: " + joined(names) + ")");
    Curve curve;
    FieldTraits<Curve>::read(value, curve, ctx);
    track.channels.emplace_back(static_cast<int>(it - names.begin()), std::move(curve));
    ctx.pop();
  }
  ctx.pop();
  // The members may come in any order; sorting makes the stored list depend on the channels alone.
  // Curves for "z" and "x" end up as channels 0 and 2.
  std::sort(track.channels.begin(), track.channels.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Works in a fixed order: unknown keys, the number of targets, the keys of the chosen target, and
// last the curves, because readCurves checks channels against the names the target yields. Binding
// and apply rely on the result: one kind is set, the members for that kind are filled, and
// channels has at least one entry.
TimelineTrack readTrack(const Json& v, LoadContext& ctx) {
  static const std::vector<std::string> kKeys = {"object",   "component", "field", "transform", "blendShape",
                                                 "material", "kind",      "curve", "curves",    "channel"};
  if (!v.is_object())
    ctx.fail("expected a track {\"object\": ..., \"component\": ..., \"field\": ..., \"curve\": ...}");
  // Unknown keys are refused, not skipped, so a misspelled optional key such as "knd" is reported
  // instead of quietly leaving the default in place.
  for (const auto& [key, value] : v.items())
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
      ctx.push(key);
      ctx.fail("unknown key \"" + key + "\" in a track (keys: " + joined(kKeys) + ")");
    }
  TimelineTrack t;
  // Taken before any key is pushed, so it points at the track as a whole.
  t.origin = originOf(ctx);
  if (v.contains("object")) t.objectPath = text(v, "object", ctx);
  // Counts the target keys: 0 leaves nothing to drive, and 2 or more would be ambiguous. Once this
  // test has passed, the final else below can take "material" as present.
  const int what = int(v.contains("field")) + int(v.contains("transform")) + int(v.contains("blendShape")) +
                   int(v.contains("material"));
  if (what != 1)
    ctx.fail(
        "a track drives exactly one of \"field\" (with \"component\"), \"transform\", \"blendShape\" or \"material\"");
  if (v.contains("kind") && !v.contains("material")) {
    ctx.push("kind");
    ctx.fail("\"kind\" belongs to a \"material\" track");
  }
  if (v.contains("component")) t.componentType = text(v, "component", ctx);
  std::vector<std::string> names;

  if (v.contains("field")) {
    t.kind = TimelineTrack::Kind::Field;
    if (t.componentType.empty()) ctx.fail("a field track names its \"component\" type");
    // text() has popped its own token by now, so the key is pushed again to place the error of the
    // registry lookup.
    ctx.push("component");
    t.type = &componentType(t.componentType, ctx);
    ctx.pop();
    const std::string name = text(v, "field", ctx);
    ctx.push("field");
    // Gathered up front because several errors below append it. Internal fields are left out, so
    // the list offers no name that the next checks would refuse.
    std::vector<std::string> animatable;
    for (const FieldInfo& f : t.type->fields)
      if (f.channels > 0 && !f.internal) animatable.push_back(f.name);
    t.field = t.type->findField(name);
    const std::string list =
        animatable.empty() ? " (it has no animatable fields)" : " (animatable fields: " + joined(animatable) + ")";
    if (!t.field) ctx.fail("unknown field \"" + name + "\" of " + t.componentType + list);
    if (t.field->internal) ctx.fail("field \"" + name + "\" of " + t.componentType + " is internal state" + list);
    // apply writes single numbers by channel index, so a field with zero channels gives it nothing
    // to write to.
    if (t.field->channels == 0) {
      // Blend-shape weights are an array of numbers, animated one weight per track.
      const std::string hint = name == "blendShapeWeights" ? "; animate one weight with \"blendShape\": INDEX" : list;
      ctx.fail("field \"" + name + "\" of " + t.componentType + " (" + fieldKindName(t.field->kind) +
               ") has no numbers to animate" + hint);
    }
    ctx.pop();
    names = channelNames(t.field->kind, t.field->channels);
  } else if (v.contains("transform")) {
    t.kind = TimelineTrack::Kind::Transform;
    if (!t.componentType.empty()) {
      ctx.push("component");
      ctx.fail("a transform track drives the object itself, not a component");
    }
    const std::string part = text(v, "transform", ctx);
    ctx.push("transform");
    if (part == "position") t.transform = TimelineTrack::TransformPart::Position;
    else if (part == "rotation") t.transform = TimelineTrack::TransformPart::Rotation;
    else if (part == "scale") t.transform = TimelineTrack::TransformPart::Scale;
    else ctx.fail("expected \"position\", \"rotation\" or \"scale\", got \"" + part + "\"");
    ctx.pop();
    names = {"x", "y", "z"};
  } else if (v.contains("blendShape")) {
    t.kind = TimelineTrack::Kind::BlendShape;
    ctx.push("blendShape");
    const Json& b = v["blendShape"];
    // The type is tested first, then the range as long long, and only then is the value cut to
    // int. The upper limit matches the maximum in timelineSchema. Whether the mesh has that many
    // shapes is left to acceptTrack, which has the renderer at hand.
    if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() > 1000000)
      ctx.fail("expected a blend-shape index (0 or more), got " + detail::describeJson(b));
    t.blendShape = b.get<int>();
    ctx.pop();
    names = {"value"};
  } else {
    t.kind = TimelineTrack::Kind::Material;
    t.property = text(v, "material", ctx);
    // Without "kind" the property counts as a float, so a track on a color has to say so. The kind
    // also fixes which channels the curves may name: four for a color or a vector, two for tiling
    // or offset.
    std::string kind = "float";
    if (v.contains("kind")) kind = text(v, "kind", ctx);
    ctx.push("kind");
    using MK = TimelineTrack::MaterialKind;
    if (kind == "float") t.materialKind = MK::Float, names = {"value"};
    else if (kind == "color") t.materialKind = MK::Color, names = {"r", "g", "b", "a"};
    else if (kind == "vector") t.materialKind = MK::Vector, names = {"x", "y", "z", "w"};
    else if (kind == "tiling") t.materialKind = MK::Tiling, names = {"x", "y"};
    else if (kind == "offset") t.materialKind = MK::Offset, names = {"x", "y"};
    else ctx.fail("expected \"float\", \"color\", \"vector\", \"tiling\" or \"offset\", got \"" + kind + "\"");
    ctx.pop();
  }
  readCurves(v, names, t, ctx);
  return t;
}

// Checks the component type and the operation against the registry while reading, so a misspelled
// name is reported with its position in the data and not at the moment the event fires.
TimelineEvent readEvent(const Json& v, LoadContext& ctx) {
  if (!v.is_object())
    ctx.fail("expected an event {\"time\": t, \"object\": \"Path\", \"component\": \"Type\", \"operation\": \"Name\"}");
  for (const auto& [key, value] : v.items())
    if (key != "time" && key != "object" && key != "component" && key != "operation") {
      ctx.push(key);
      ctx.fail("unknown key \"" + key + "\" in an event (keys: time, object, component, operation)");
    }
  TimelineEvent e;
  e.origin = originOf(ctx);
  if (!v.contains("time")) ctx.fail("an event needs a \"time\"");
  ctx.push("time");
  e.time = detail::number(v["time"], ctx);
  // Playback runs upwards from 0, so an event before that would not be reached.
  if (e.time < 0) ctx.fail("an event time cannot be negative");
  ctx.pop();
  if (v.contains("object")) e.objectPath = text(v, "object", ctx);
  if (!v.contains("component")) ctx.fail("an event names its \"component\" type");
  if (!v.contains("operation")) ctx.fail("an event names its \"operation\"");
  e.componentType = text(v, "component", ctx);
  ctx.push("component");
  const TypeInfo& type = componentType(e.componentType, ctx);
  ctx.pop();
  e.operation = text(v, "operation", ctx);
  ctx.push("operation");
  const OpInfo* op = type.findOp(e.operation);
  // fireEvents passes the operation's name and nothing else to invoke, so an operation that takes
  // an argument is refused just like an unknown one.
  if (!op || op->takesArgument) {
    std::vector<std::string> ops;
    for (const OpInfo& o : type.ops)
      if (!o.takesArgument) ops.push_back(o.name);
    ctx.fail(e.componentType + " has no parameterless operation \"" + e.operation + "\"" +
             (ops.empty() ? " (it has none)" : " (its operations: " + joined(ops) + ")"));
  }
  ctx.pop();
  return e;
}

// Checks a candidate target of a track and stores it. False: the wrong kind of target. A target of
// the right kind that cannot work sets `problem`.
bool acceptTrack(const TimelineTrack& t, Tracked* candidate, TrackTarget& out, std::string& problem) {
  // Serves both ways of binding: bind offers an object's components in turn, and the deferred
  // references made by read hand in their candidates. out is written, and problem set, only when
  // the result is true, so a rejected candidate leaves no trace in either.
  if (t.kind == TimelineTrack::Kind::Transform) {
    auto* o = dynamic_cast<Object*>(candidate);
    if (!o) return false;
    out.object = o;
    return true;
  }
  auto* c = dynamic_cast<Component*>(candidate);
  if (!c) return false;
  switch (t.kind) {
    case TimelineTrack::Kind::Field:
      // Compares addresses of type records, so the component's record must be the very one found
      // when the track was read. t.field was looked up in that record and would not fit another
      // type.
      if (&c->typeInfo() != t.type) return false;
      break;
    case TimelineTrack::Kind::BlendShape: {
      auto* r = dynamic_cast<SkinnedMeshRenderer*>(c);
      if (!r) return false;
      // A mesh given in scene data is checked now; one set by code later is not known yet.
      const int count = r->blendShapeCount();
      // An index out of range still returns true: the target is of the right kind, so the search
      // in bind ends and the message is reported. With 3 shapes the indices 0 to 2 pass and 3 sets
      // the problem.
      if (r->sharedMesh.asset && t.blendShape >= count)
        problem = "blend shape " + std::to_string(t.blendShape) + " of the track at " + t.origin +
                  " is out of range: the mesh of '" + c->object().name() + "' has " + std::to_string(count) +
                  (count ? " (0 to " + std::to_string(count - 1) + ")" : "");
      break;
    }
    case TimelineTrack::Kind::Material:
      if (!dynamic_cast<Renderer*>(c)) return false;
      break;
    case TimelineTrack::Kind::Transform: break;
  }
  // apply later uses static_cast on this pointer according to the track's kind. The dynamic_cast
  // tests above are what make that valid.
  out.component = c;
  out.object = &c->object();
  return true;
}

// Blend-shape and material tracks may leave out their component type, so a general word takes its
// place in the message.
std::string expectedTarget(const TimelineTrack& t) {
  std::string what;
  switch (t.kind) {
    case TimelineTrack::Kind::Field: what = "a " + t.componentType; break;
    case TimelineTrack::Kind::Transform: what = "an object"; break;
    case TimelineTrack::Kind::BlendShape:
      what = "a " + (t.componentType.empty() ? std::string("SkinnedMeshRenderer") : t.componentType);
      break;
    case TimelineTrack::Kind::Material:
      what = "a " + (t.componentType.empty() ? std::string("renderer") : t.componentType);
      break;
  }
  return what + ", for the track at " + t.origin;
}

// "./Arm/Hand" becomes a lookup of "Arm/Hand" from the owner, while a path without that prefix is
// looked up from the scene. Callers must test the result for null.
Object* resolvePath(const std::string& path, Object& owner) {
  if (path == ".") return &owner;
  if (path.rfind("./", 0) == 0) return owner.find(path.substr(2));
  return owner.scene().find(path);
}

}  // namespace

std::string TimelineTrack::describe() const {
  // A field track that has no field set shows "?" in its place, so this can be called before the
  // track is complete.
  switch (kind) {
    case Kind::Field: return objectPath + ": " + componentType + "." + (field ? field->name : "?");
    case Kind::Transform:
      return objectPath + ": " +
             (transform == TransformPart::Position   ? "position"
              : transform == TransformPart::Rotation ? "rotation"
                                                     : "scale");
    case Kind::BlendShape: return objectPath + ": blend shape " + std::to_string(blendShape);
    case Kind::Material: return objectPath + ": material " + property;
  }
  // Reached only when kind holds a value outside the enum.
  return objectPath;
}

// States the rules of readTimeline, readTrack and readEvent as a JSON schema, so keys, limits and
// enum values must change here and in the readers together. Checks that need the component
// registry, such as whether a field exists, stay with the readers.
Json timelineSchema() {
  const Json name = {{"type", "string"}, {"minLength", 1}};
  const Json path = {
      {"type", "string"}, {"minLength", 1}, {"description", "\".\", \"./Child\" or a path from the roots"}};
  // Makes one branch for the oneOf groups below: it matches when the given keys are present, so
  // oneOf over several of them means exactly one of the keys.
  auto required = [](std::initializer_list<const char*> keys) {
    Json a = Json::array();
    for (const char* k : keys) a.push_back(k);
    return Json{{"required", a}};
  };
  // allOf wraps two oneOf groups because an object can hold the key "oneOf" just once: the first
  // group picks the target, the second "curve" or "curves". dependentRequired ties "kind" to
  // "material" and "field" to "component".
  const Json track = {
      {"type", "object"},
      {"properties",
       {{"object", path},
        {"component", name},
        {"field", {{"type", "string"}, {"minLength", 1}, {"description", "a reflected field with numeric channels"}}},
        {"transform", {{"enum", Json::array({"position", "rotation", "scale"})}}},
        {"blendShape",
         {{"type", "integer"}, {"minimum", 0}, {"maximum", 1000000}, {"description", "a SkinnedMeshRenderer weight"}}},
        {"material", {{"type", "string"}, {"minLength", 1}, {"description", "a property of the shared material"}}},
        {"kind", {{"enum", Json::array({"float", "color", "vector", "tiling", "offset"})}}},
        {"curve", schema::def("curve")},
        {"curves", {{"type", "object"}, {"additionalProperties", schema::def("curve")}}},
        {"channel", {{"anyOf", Json::array({name, {{"type", "integer"}, {"minimum", 0}}})}}}}},
      {"additionalProperties", false},
      {"dependentRequired", {{"kind", Json::array({"material"})}, {"field", Json::array({"component"})}}},
      {"allOf", Json::array({{{"oneOf", Json::array({required({"field"}), required({"transform"}),
                                                     required({"blendShape"}), required({"material"})})}},
                             {{"oneOf", Json::array({required({"curve"}), required({"curves"})})}}})}};
  const Json event = {{"type", "object"},
                      {"$ref", "#/$defs/callTarget"},
                      {"properties",
                       {{"time", {{"type", "number"}, {"minimum", 0}, {"description", "seconds from the start"}}},
                        {"object", path},
                        {"component", name},
                        {"operation", name}}},
                      {"required", Json::array({"time", "component", "operation"})},
                      {"additionalProperties", false}};
  return {{"type", "object"},
          {"description", "curves that drive scene values over time, and operations called at set times"},
          {"properties",
           {{"duration",
             {{"type", "number"},
              {"minimum", 0},
              {"description", "the end of playback in seconds; default: the last curve key or event"}}},
            {"tracks", {{"type", "array"}, {"items", track}}},
            {"events", {{"type", "array"}, {"items", event}}}}},
          {"additionalProperties", false}};
}

// Used for timeline files and for inline timelines alike; the context passed in decides how error
// positions are found.
void readTimeline(const Json& v, Timeline& out, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected a timeline {\"tracks\": [...], \"events\": [...], \"duration\": seconds}");
  for (const auto& [key, value] : v.items())
    if (key != "tracks" && key != "events" && key != "duration") {
      ctx.push(key);
      ctx.fail("unknown key \"" + key + "\" in a timeline (keys: tracks, events, duration)");
    }
  // Drops what out held before, since the loops below append.
  out = Timeline{};
  // Collects the latest key or event time as the default duration. Curves that end at 1.5 and an
  // event at 2 give 2; without keys and events it stays 0.
  float end = 0;
  if (v.contains("tracks")) {
    ctx.push("tracks");
    if (!v["tracks"].is_array()) ctx.fail("expected an array of tracks");
    for (std::size_t i = 0; i < v["tracks"].size(); ++i) {
      ctx.push(i);
      out.tracks.push_back(readTrack(v["tracks"][i], ctx));
      for (const auto& [channel, curve] : out.tracks.back().channels) end = std::max(end, lastTime(curve));
      ctx.pop();
    }
    ctx.pop();
  }
  if (v.contains("events")) {
    ctx.push("events");
    if (!v["events"].is_array()) ctx.fail("expected an array of events");
    for (std::size_t i = 0; i < v["events"].size(); ++i) {
      ctx.push(i);
      out.events.push_back(readEvent(v["events"][i], ctx));
      end = std::max(end, out.events.back().time);
      ctx.pop();
    }
    ctx.pop();
    // fireEvents stops at the first event past its range, so it depends on this order. The sort is
    // stable, so events with equal times fire in the order they are listed.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
  }
  out.duration = end;
  if (v.contains("duration")) {
    ctx.push("duration");
    out.duration = detail::number(v["duration"], ctx);
    if (out.duration < 0) ctx.fail("a duration cannot be negative");
    // An event past the end is refused because playback stops or wraps there and would not reach
    // it. Curves may run past the duration; their remainder is simply not played.
    for (const TimelineEvent& e : out.events)
      if (e.time > out.duration)
        ctx.fail("the event at " + e.origin + " (time " + std::to_string(e.time) +
                 ") lies after the end of the timeline");
    ctx.pop();
  }
}

std::shared_ptr<Timeline> parseTimeline(const std::string& text, const std::string& displayName) {
  JsonLocator locator;
  DataDocument doc;
  // Parsing fills the locator, so it has to come before the next line moves the locator into the
  // context.
  doc.json = parseDataJson(text, displayName, locator);
  TimelineFileContext ctx(displayName, std::move(locator));
  auto t = std::make_shared<Timeline>();
  readTimeline(doc.json, *t, ctx);
  return t;
}

// Throws DataError when the file cannot be read. Messages carry displayName and not the path that
// was opened.
std::shared_ptr<Timeline> loadTimelineFile(const std::string& file, const std::string& displayName) {
  const FileText text = readFileText(file);
  if (!text.ok()) throw DataError(displayName + ": " + text.problem());
  return parseTimeline(text.text, displayName);
}

// [SECTION] Binding

std::string TimelineBinding::bind(std::shared_ptr<const Timeline> t, Object& owner) {
  // The old binding is dropped before anything is looked up, so a failed bind leaves nothing bound
  // instead of driving the former targets. t is held by value and therefore outlives this reset,
  // even if it is the timeline that was bound until now.
  timeline.reset();
  tracks.clear();
  events.clear();
  if (!t) return "";
  // Targets are gathered in local lists that run parallel to the timeline's tracks and events, and
  // are moved in at the end if no problem came up. Either everything is bound or nothing is.
  std::vector<TrackTarget> boundTracks(t->tracks.size());
  std::vector<Ref<Component>> boundEvents(t->events.size());
  std::string problems;
  // Problems are collected, one to a line, so a single call names them all instead of stopping at
  // the first.
  auto report = [&problems](const std::string& p) { problems += (problems.empty() ? "" : "\n") + p; };
  for (std::size_t i = 0; i < t->tracks.size(); ++i) {
    const TimelineTrack& tr = t->tracks[i];
    Object* o = resolvePath(tr.objectPath, owner);
    if (!o) {
      report(tr.origin + ": no object \"" + tr.objectPath + "\" (expected " + expectedTarget(tr) + ")");
      continue;
    }
    std::string problem;
    bool found = false;
    if (tr.kind == TimelineTrack::Kind::Transform) {
      found = acceptTrack(tr, o, boundTracks[i], problem);
    } else {
      for (const auto& c : o->components()) {
        // An empty component type lets every component of the object be tried. The first one that
        // acceptTrack takes wins, so the order of the components matters.
        if (!tr.componentType.empty() && c->typeName() != tr.componentType) continue;
        if ((found = acceptTrack(tr, c.get(), boundTracks[i], problem))) break;
      }
    }
    if (!found)
      report(tr.origin + ": object \"" + tr.objectPath + "\" has no target of the expected type (expected " +
             expectedTarget(tr) + ")");
    else if (!problem.empty()) report(problem);
  }
  for (std::size_t i = 0; i < t->events.size(); ++i) {
    const TimelineEvent& e = t->events[i];
    Object* o = resolvePath(e.objectPath, owner);
    // A missing object and an object without the component end in the same message.
    Component* c = o ? o->getComponent(e.componentType) : nullptr;
    if (!c) report(e.origin + ": no " + e.componentType + " on \"" + e.objectPath + "\" for the event " + e.operation);
    boundEvents[i] = c;
  }
  if (!problems.empty()) return problems;
  timeline = std::move(t);
  tracks = std::move(boundTracks);
  events = std::move(boundEvents);
  return "";
}

// Samples the curves and writes the targets in track order, so where two tracks drive the same
// channel, the later one wins. A target that comes back null is skipped, and the other tracks
// still apply.
void TimelineBinding::apply(float time) const {
  if (!timeline) return;
  for (std::size_t i = 0; i < timeline->tracks.size() && i < tracks.size(); ++i) {
    const TimelineTrack& t = timeline->tracks[i];
    const TrackTarget& target = tracks[i];
    switch (t.kind) {
      case TimelineTrack::Kind::Field: {
        Component* c = target.component.get();
        if (!c) break;
        void* self = c->reflectedSelf();
        // setChannel gets an untyped pointer, so nothing here checks that the field fits the
        // component; acceptTrack's comparison of type records did that.
        for (const auto& [channel, curve] : t.channels) t.field->setChannel(self, channel, curve.evaluate(time));
        break;
      }
      case TimelineTrack::Kind::Transform: {
        Object* o = target.object.get();
        if (!o) break;
        using TP = TimelineTrack::TransformPart;
        // Rotations are keyed in Euler degrees; channels without a curve keep the current angle.
        Vec3 v = t.transform == TP::Position ? o->localPosition()
                 : t.transform == TP::Scale  ? o->localScale()
                                             : toEulerDegrees(o->localRotation());
        // v starts from the object's present values and only keyed channels are replaced. A curve
        // on "y" that gives 5 turns the position (1, 2, 3) into (1, 5, 3).
        for (const auto& [channel, curve] : t.channels) v[channel] = curve.evaluate(time);
        if (t.transform == TP::Position) o->setLocalPosition(v);
        else if (t.transform == TP::Scale) o->setLocalScale(v);
        else o->setLocalRotation(eulerDegrees(v));
        break;
      }
      case TimelineTrack::Kind::BlendShape: {
        auto* r = static_cast<SkinnedMeshRenderer*>(target.component.get());
        // A weight is one number with the sole channel name "value", so the first entry is the
        // whole track.
        if (r && !t.channels.empty()) r->setBlendShapeWeight(t.blendShape, t.channels.front().second.evaluate(time));
        break;
      }
      case TimelineTrack::Kind::Material: {
        auto* r = static_cast<Renderer*>(target.component.get());
        // Only a material the scene gave the renderer: the stock default is shared by every renderer.
        if (!r || !r->material.asset) break;
        // Writes go to the shared material itself, not to a copy, so other renderers using that
        // material show the animated value too.
        Material& m = *r->sharedMaterial();
        using MK = TimelineTrack::MaterialKind;
        switch (t.materialKind) {
          // front() needs at least one entry, which readCurves ensures by refusing a track without
          // curves.
          case MK::Float: m.setFloat(t.property, t.channels.front().second.evaluate(time)); break;
          case MK::Color: {
            Color c = m.getColor(t.property);
            // Maps a channel index to its member in the order r, g, b, a in which readTrack listed
            // the names. The color is read first, so a track on "a" alone fades it and leaves the
            // other three as they are.
            float* f[4] = {&c.r, &c.g, &c.b, &c.a};
            for (const auto& [channel, curve] : t.channels) *f[channel] = curve.evaluate(time);
            m.setColor(t.property, c);
            break;
          }
          case MK::Vector: {
            Vec4 v = m.getVector(t.property);
            for (const auto& [channel, curve] : t.channels) v[channel] = curve.evaluate(time);
            m.setVector(t.property, v);
            break;
          }
          case MK::Tiling:
          case MK::Offset: {
            const bool tiling = t.materialKind == MK::Tiling;
            Vec2 v = tiling ? m.getTextureScale(t.property) : m.getTextureOffset(t.property);
            for (const auto& [channel, curve] : t.channels) v[channel] = curve.evaluate(time);
            if (tiling) m.setTextureScale(t.property, v);
            else m.setTextureOffset(t.property, v);
            break;
          }
        }
        break;
      }
    }
  }
}

void TimelineBinding::fireEvents(float from, float to, bool includeFrom, const std::function<bool()>& keepGoing) const {
  if (!timeline) return;
  for (std::size_t i = 0; i < timeline->events.size() && i < events.size(); ++i) {
    const TimelineEvent& e = timeline->events[i];
    if (e.time > to) break;
    if (e.time < from || (e.time == from && !includeFrom)) continue;
    Component* c = events[i].get();
    if (!c) continue;
    // An operation that throws a std::exception is logged, and the events after it still fire.
    // Other exception types pass through to the caller.
    try {
      c->invoke(e.operation);
    } catch (const std::exception& ex) {
      warn("animation event " + e.componentType + "." + e.operation + " on '" + c->object().name() +
           "' failed: " + ex.what());
    }
    // Asked after each call, even a failed one, because the operation may have halted or restarted
    // the clock. The events left over would then belong to a playback that has ended.
    if (keepGoing && !keepGoing()) return;
  }
}

// [SECTION] Scene data

void FieldTraits<TimelineBinding>::read(const Json& v, TimelineBinding& out, LoadContext& ctx) {
  // Starts from an empty binding, so no path or target of an earlier read lingers.
  out = TimelineBinding{};
  std::shared_ptr<const Timeline> t;
  const bool inline_ = v.is_object();
  if (v.is_string()) {
    const std::string path = v.get<std::string>();
    out.assetPath = path;
    // The loader opens the full path but reports errors under the path as written in the scene
    // data. It hands back a Timeline as a void pointer, which is what makes the cast to Timeline
    // here valid.
    t = std::static_pointer_cast<Timeline>(ctx.asset(path, Timeline::kAssetType, [path](const std::string& full) {
      return std::static_pointer_cast<void>(loadTimelineFile(full, path));
    }));
  } else if (inline_) {
    auto built = std::make_shared<Timeline>();
    readTimeline(v, *built, ctx);
    t = built;
  } else {
    ctx.fail("expected " + typeName() + ", got " + detail::describeJson(v));
  }
  out.timeline = t;
  out.tracks.resize(t->tracks.size());  // the deferred references point into these: sized once
  out.events.resize(t->events.size());
  for (std::size_t i = 0; i < t->tracks.size(); ++i) {
    const TimelineTrack* track = &t->tracks[i];
    TrackTarget* target = &out.tracks[i];
    // The tracks of an inline timeline lie in the JSON being read, so the position can be narrowed
    // to the track's "object". A timeline from a file has no place in this text, and the position
    // stays on the field that names the file.
    if (inline_) {
      ctx.push("tracks");
      ctx.push(i);
      ctx.push("object");
    }
    // Taken as text now, because the callback below may run when the context already stands
    // elsewhere.
    const std::string where = ctx.where();
    const bool wantComponent = track->kind != TimelineTrack::Kind::Transform;
    // The callback captures t as well as track: track points into the timeline, and holding t
    // keeps it alive until the reference is resolved.
    ctx.deferRef(track->objectPath, wantComponent, track->componentType, expectedTarget(*track),
                 [t, track, target, where](Tracked* candidate) {
                   std::string problem;
                   if (!acceptTrack(*track, candidate, *target, problem)) return false;
                   // A target of the right kind that cannot work raises an error, while one of the
                   // wrong kind merely returns false above.
                   if (!problem.empty()) throw DataError(where + problem);
                   return true;
                 });
    if (inline_) {
      ctx.pop();
      ctx.pop();
      ctx.pop();
    }
  }
  for (std::size_t i = 0; i < t->events.size(); ++i) {
    const TimelineEvent* e = &t->events[i];
    Ref<Component>* target = &out.events[i];
    if (inline_) {
      ctx.push("events");
      ctx.push(i);
      ctx.push("object");
    }
    // This callback reads nothing from the event, so unlike the one for tracks it does not have to
    // hold t.
    ctx.deferRef(e->objectPath, true, e->componentType, "a " + e->componentType + ", for the event at " + e->origin,
                 [target](Tracked* candidate) {
                   auto* c = dynamic_cast<Component*>(candidate);
                   if (!c) return false;
                   *target = c;
                   return true;
                 });
    if (inline_) {
      ctx.pop();
      ctx.pop();
      ctx.pop();
    }
  }
}

Json FieldTraits<TimelineBinding>::write(const TimelineBinding& b) {
  // There are three forms: null without a timeline, the file name if there is one, and for an
  // inline timeline a summary with its duration and the numbers of tracks and events.
  if (!b.timeline) return nullptr;
  if (!b.assetPath.empty()) return b.assetPath;
  return Json{
      {"duration", b.timeline->duration}, {"tracks", b.timeline->tracks.size()}, {"events", b.timeline->events.size()}};
}

// The copy shares the timeline, which is const, and gets targets of its own: remap yields what
// stands in for each source target. Both lists keep their size and order, because apply and
// fireEvents pair them with the timeline by index. Null references stay null without asking remap.
void FieldTraits<TimelineBinding>::copy(const TimelineBinding& src, TimelineBinding& dst, CopyContext& ctx) {
  dst.assetPath = src.assetPath;
  dst.timeline = src.timeline;
  dst.tracks.resize(src.tracks.size());
  for (std::size_t i = 0; i < src.tracks.size(); ++i) {
    dst.tracks[i].object =
        src.tracks[i].object ? dynamic_cast<Object*>(ctx.remap(src.tracks[i].object.get())) : nullptr;
    dst.tracks[i].component =
        src.tracks[i].component ? dynamic_cast<Component*>(ctx.remap(src.tracks[i].component.get())) : nullptr;
  }
  dst.events.resize(src.events.size());
  for (std::size_t i = 0; i < src.events.size(); ++i)
    dst.events[i] = src.events[i] ? dynamic_cast<Component*>(ctx.remap(src.events[i].get())) : nullptr;
}

// [SECTION] Playback

void TimelineClock::start(const TimelineBinding& b) {
  // Every start and halt moves the generation on. The lambda below remembers the number of this
  // start, so when an event operation calls start or halt, the numbers differ and the remaining
  // events of this run are dropped.
  const unsigned g = ++generation_;
  // The state is complete before any event fires, because an operation may itself change the
  // clock, and setting these afterwards would overwrite that.
  time = 0;
  isPlaying = true;
  isPaused = false;
  b.apply(0);
  // Fires the events at exactly 0. The first advance leaves out the start of its range and would
  // miss them.
  b.fireEvents(0, 0, true, [this, g] { return generation_ == g && isPlaying; });
}

void TimelineClock::halt() {
  // Ends an event run that is still under way in start or advance. The scene keeps the values
  // applied last, as nothing is written back here.
  ++generation_;
  time = 0;
  isPlaying = false;
  isPaused = false;
}

void TimelineClock::advance(const TimelineBinding& b, TimelineWrap wrap, float dt) {
  // A dt of 0 passes: the values are applied once more, and no event fires because the range is
  // empty.
  if (!isPlaying || isPaused || dt < 0) return;
  const unsigned g = generation_;
  auto keepGoing = [this, g] { return generation_ == g && isPlaying; };
  const float d = b.duration();
  const float from = time;
  const float to = time + dt;
  // A duration of 0 would mean a division by zero below, so such a loop takes the path for the end
  // of the timeline.
  if (wrap == TimelineWrap::Loop && d > 0) {
    // With d = 2, time 1.5 and dt 5, to is 6.5, passes is 3 and the new time is 0.5. Events then
    // fire from 1.5 to 2, twice over the whole pass, and from 0 to 0.5.
    const double passes = std::floor(static_cast<double>(to) / d);
    time = static_cast<float>(to - passes * d);
    // Time and values are set before the events fire, so an operation finds the scene as it is at
    // the new time.
    b.apply(time);
    if (passes < 1) {
      b.fireEvents(from, to, false, keepGoing);
      return;
    }
    // The rest of this pass, every whole pass skipped over (a long frame), then the new one.
    b.fireEvents(from, d, false, keepGoing);
    // The limit of 1000 bounds the work after a very long frame and keeps the cast to int in
    // range. Unlike the rest of the first pass, these passes include their start, so events at 0
    // fire again each time round.
    const int whole = static_cast<int>(std::min(passes - 1, 1000.0));
    for (int i = 0; i < whole && keepGoing(); ++i) b.fireEvents(0, d, true, keepGoing);
    if (keepGoing()) b.fireEvents(0, time, true, keepGoing);
    return;
  }
  if (to < d) {
    time = to;
    b.apply(time);
    b.fireEvents(from, to, false, keepGoing);
    return;
  }
  // Time is held at the end. If the clock keeps playing, later calls cover the empty range from d
  // to d: they apply the values and repeat no event.
  time = d;
  b.apply(d);
  b.fireEvents(from, d, false, keepGoing);
  // None ends playback here, after the last events have fired. keepGoing is asked first because
  // one of them may have restarted the clock, and that new playback must not be stopped.
  if (wrap == TimelineWrap::None && keepGoing()) isPlaying = false;
}

}  // namespace pl
