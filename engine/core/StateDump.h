#pragma once
// The host's whole state as JSON (the runner's --dump): scene, frame count, clock, quit flag,
// debug log, preferences, audio volume, full-screen flag, and every object with every component
// and every reflected field (references as scene files write them: an object's path from the
// roots, {"template": FILE} for a template, or null).
#include <nlohmann/json.hpp>

namespace pl {

class Engine;
class Object;

nlohmann::ordered_json dumpState(const Engine& engine);
nlohmann::ordered_json dumpObject(const Object& object);

}  // namespace pl
