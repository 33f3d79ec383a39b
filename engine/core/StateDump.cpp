/*
 * Writes the engine's state as ordered JSON: dumpState() collects the global values and calls
 * dumpObject() for each root, which recurses into the children. Keys keep the order of insertion,
 * so the statements here fix the layout of the dump.
 */
#include "engine/core/StateDump.h"

#include "engine/core/Engine.h"

namespace pl {

nlohmann::ordered_json dumpObject(const Object& o) {
  nlohmann::ordered_json j;
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["active"] = o.activeSelf();
  const Vec3 p = o.position();
  const Quat q = o.rotation();
  const Vec3 s = o.localScale();
  j["position"] = {p.x, p.y, p.z};
  j["rotation"] = {q.x, q.y, q.z, q.w};
  j["scale"] = {s.x, s.y, s.z};
  // Made an array explicitly, so an object without components gives [] and not null; the children
  // and the objects below are treated the same way.
  nlohmann::ordered_json comps = nlohmann::ordered_json::array();
  for (const auto& c : o.components()) {
    nlohmann::ordered_json cj;
    cj["type"] = c->typeName();
    cj["enabled"] = c->enabled();
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // Internal fields are written too, such as quitTime of QuitAfter, though the scene loader
    // refuses them as input.
    for (const FieldInfo& f : c->typeInfo().fields)
      fields[f.name] = nlohmann::ordered_json(f.write(c->reflectedSelf()));
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  nlohmann::ordered_json kids = nlohmann::ordered_json::array();
  for (const Object* child : o.children()) kids.push_back(dumpObject(*child));
  j["children"] = std::move(kids);
  return j;
}

nlohmann::ordered_json dumpState(const Engine& engine) {
  nlohmann::ordered_json j;
  j["scene"] = engine.sceneName();
  j["frames"] = engine.time().frame;
  j["clock"] = engine.time().clock;
  j["quit"] = engine.app().quitRequested;
  j["log"] = engine.log().lines();
  // Starts as an empty object, so that having no preferences gives {} and not null.
  nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
  for (const auto& [key, value] : engine.prefs().values()) prefs[key] = value;
  j["preferences"] = std::move(prefs);
  j["audioVolume"] = engine.app().audioVolume;
  j["fullScreen"] = engine.app().fullScreen;
  j["mobile"] = engine.app().isMobile;
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  for (const Object* root : engine.scene().roots()) objects.push_back(dumpObject(*root));
  j["objects"] = std::move(objects);
  return j;
}

}  // namespace pl
