/*
 * Keeps one process-wide list of strings to which lifecycle hooks and event handlers append, so a
 * test can check what ran, and in which order, by comparing text. Each component names its fields
 * in a static describe, and a single function adds the component types to the registry. Nothing
 * here empties the list, so entries from earlier work stay until a caller clears them.
 */
#pragma once
// Small components for the host's tests: each writes what happens to it into a shared trace.
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/EventList.h"

namespace pltest {

// An inline function has one static across all translation units, so the components and the tests
// see the same vector. It is returned by reference so that callers can append to it or clear it.
inline std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

class Tracer : public pl::Component {
  PL_COMPONENT(Tracer)

 public:
  std::string label = "T";
  static void describe(pl::Describe<Tracer>& d) { d.field("label", &Tracer::label); }

 protected:
  // The label is read when the hook runs, so setting it later leaves earlier entries as they were:
  // a Tracer still holding the default logs "T.wake".
  void wake() override { trace().push_back(label + ".wake"); }
  void create() override { trace().push_back(label + ".create"); }
  void update() override { trace().push_back(label + ".update"); }
  void lateUpdate() override { trace().push_back(label + ".late"); }
  void onEnable() override { trace().push_back(label + ".enable"); }
  void onDisable() override { trace().push_back(label + ".disable"); }
  void onDestroy() override { trace().push_back(label + ".destroy"); }
};

class IPing {
 public:
  virtual ~IPing() = default;
  virtual void Ping() = 0;
};

// Answers a broadcast; can spawn a copy of a template or destroy another responder while answering.
class Pinger : public pl::Component, public IPing {
  PL_COMPONENT(Pinger)

 public:
  std::string label = "P";
  pl::Ref<pl::Object> spawnTemplate;
  pl::Ref<pl::Object> destroyTarget;
  int pings = 0;

  static void describe(pl::Describe<Pinger>& d) {
    d.field("label", &Pinger::label);
    d.field("spawnTemplate", &Pinger::spawnTemplate).optional();
    d.field("destroyTarget", &Pinger::destroyTarget).optional();
    // Internal, like Everything::internalState, so a copy made from a template counts from 0
    // again.
    d.field("pings", &Pinger::pings).internal();
    d.op("Triggered", &Pinger::Triggered);
    d.op("Ping", &Pinger::Ping);
  }
  void Ping() override {
    // Counting and logging come first, so the ping is on record even if destroyTarget is this
    // component's own object. With both references set, the copy is made before the target is
    // destroyed; an empty reference skips its step.
    ++pings;
    trace().push_back(label + ".ping");
    if (spawnTemplate) scene().instantiate(*spawnTemplate);
    if (destroyTarget) scene().destroy(destroyTarget.get());
  }
  // The amount is joined on without a separator: label "P" and amount 3 give "P.triggered3".
  void Triggered(int amount) { trace().push_back(label + ".triggered" + std::to_string(amount)); }

 protected:
  void create() override { trace().push_back(label + ".create"); }
};

enum class Mood { Calm, Angry };

struct Waypoint {
  static constexpr const char* kTypeName = "Waypoint";
  pl::Vec2 at{0.0f};
  float wait = 0;
  static void describe(pl::Describe<Waypoint>& d) {
    d.field("at", &Waypoint::at);
    d.field("wait", &Waypoint::wait).between(0, 60);
  }
};

}  // namespace pltest

// Written at global scope, which is why the namespace closes above and reopens below and why the
// enumerators are fully qualified. It precedes Everything, whose describe lists a Mood field.
PL_ENUM_NAMES(pltest::Mood, {pltest::Mood::Calm, "Calm"}, {pltest::Mood::Angry, "Angry"});

namespace pltest {

// One field of every kind scene data can set.
class Everything : public pl::Component {
  PL_COMPONENT(Everything)

 public:
  bool flag = false;
  int count = 0;
  float speed = 1.5f;
  std::string text;
  pl::Vec2 v2{0.0f};
  pl::Vec3 v3{0.0f};
  pl::Quat turn = pl::identityQuat();
  pl::Color tint;
  pl::Color32 tint32;
  Mood mood = Mood::Calm;
  pl::Key key = pl::Key::Space;
  std::vector<pl::Key> sequence;
  std::vector<Waypoint> path;
  pl::Curve ease;
  pl::Ref<pl::Object> target;
  pl::Ref<Tracer> tracer;
  pl::EventList onDone;
  // Starts at a value other than zero, so a test can tell this initializer from cleared memory as
  // well as from a copied value.
  int internalState = 7;

  static void describe(pl::Describe<Everything>& d) {
    d.field("flag", &Everything::flag);
    d.field("count", &Everything::count).between(-1000, 1000);
    d.field("speed", &Everything::speed);
    d.field("text", &Everything::text);
    d.field("v2", &Everything::v2);
    d.field("v3", &Everything::v3);
    d.field("turn", &Everything::turn);
    d.field("tint", &Everything::tint);
    d.field("tint32", &Everything::tint32);
    d.field("mood", &Everything::mood);
    d.field("key", &Everything::key);
    d.field("sequence", &Everything::sequence).maxLength(8);
    d.field("path", &Everything::path);
    d.field("ease", &Everything::ease);
    d.field("target", &Everything::target);
    d.field("tracer", &Everything::tracer).optional();
    d.field("onDone", &Everything::onDone);
    d.field("internalState", &Everything::internalState).internal();
  }
};

// A component type added to this header needs its own line here if tests are to reach it through
// the registry.
inline void registerTestComponents() {
  auto& r = pl::ComponentRegistry::instance();
  r.add<Tracer>();
  r.add<Pinger>();
  r.add<Everything>();
}

}  // namespace pltest
