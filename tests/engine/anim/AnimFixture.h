/*
 * Gives an animation test its own asset directory and engine, so it can hand over scene text and
 * then look at what the components did. The text is written to a file and read by the engine's
 * loader, frames are advanced by a chosen duration, and results are fetched by object path. Gauge
 * is what the clips act on: tracks write its described fields, and its operations record the frame
 * in which events fire. Component types are registered in SetUp because a scene can name them only
 * after that.
 */
#pragma once
// A scratch asset folder, an engine over it and a small component for the animation tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

namespace animtest {

// Something to animate: one field of each animatable kind, a text, internal state, and operations
// that animation events call.
class Gauge : public pl::Component {
  PL_COMPONENT(Gauge)

 public:
  float level = 0;
  pl::Color tint{0, 0, 0, 1};
  pl::Vec3 offset{0.0f};
  int count = 0;
  bool lit = false;
  std::string label;
  float hidden = 0;
  std::vector<std::uint64_t> pings;  // frame of every Ping
  pl::Ref<pl::TimelinePlayer> haltTarget;

  static void describe(pl::Describe<Gauge>& d) {
    d.field("level", &Gauge::level);
    d.field("tint", &Gauge::tint);
    d.field("offset", &Gauge::offset);
    d.field("count", &Gauge::count);
    d.field("lit", &Gauge::lit);
    d.field("label", &Gauge::label);
    d.field("hidden", &Gauge::hidden).internal();
    d.field("haltTarget", &Gauge::haltTarget).optional();
    d.op("Ping", &Gauge::Ping);
    d.op("Halt", &Gauge::Halt);
  }
  void Ping() { pings.push_back(engine().time().frame); }
  // Records the frame before stopping the player, so the event leaves a trace even when haltTarget
  // is unset.
  void Halt() {
    Ping();
    if (haltTarget) haltTarget->Stop();
  }
};

struct AnimScene : ::testing::Test {
  std::filesystem::path assets;
  std::unique_ptr<pl::Engine> engine;

  void SetUp() override {
    pl::registerAnimComponents();
    pl::registerRenderComponents();
    pl::ComponentRegistry::instance().add<Gauge>();
    // The process id and test name keep test processes that run side by side out of each other's
    // files.
    assets = std::filesystem::temp_directory_path() / ("polyloop-anim-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folders must exist before the first write, since an ofstream does not create them and
    // write does not check for failure.
    for (const char* dir : {"scenes", "timelines", "templates", "meshes"})
      std::filesystem::create_directories(assets / dir);
    // A triangle whose blend shape 1 moves vertex 0 by +1 in x at weight 100.
    write("meshes/Tri.json", R"({ "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "indices": [0, 1, 2],
      "blendShapes": [ { "name": "still", "deltaPositions": [[0, 0, 0], [0, 0, 0], [0, 0, 0]] },
                       { "name": "push", "deltaPositions": [[1, 0, 0], [0, 0, 0], [0, 0, 0]] } ] })");
    engine = std::make_unique<pl::Engine>(pl::EngineConfig{assets.string(), std::nullopt});
  }
  void TearDown() override {
    // The engine goes first, while the folder it was configured with still exists.
    engine.reset();
    std::filesystem::remove_all(assets);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // caller loads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(assets / name) << text; }
  // Loads a scene text; "" or the load error.
  std::string load(const std::string& text) {
    // Each call overwrites the same file, so one test can load several scenes in turn. Only a
    // DataError becomes text; other exceptions reach the test and fail it.
    write("scenes/Test.json", text);
    try {
      engine->loadSceneNow((assets / "scenes/Test.json").string());
    } catch (const pl::DataError& e) { return e.what(); }
    return "";
  }
  void steps(int n, float dt) {
    for (int i = 0; i < n; ++i) engine->step(dt);
  }
  pl::Object& object(const std::string& path) {
    pl::Object* o = engine->scene().find(path);
    // Throws because ASSERT macros cannot be used in a function that returns a value; gtest
    // reports the exception as a failure.
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }
};

}  // namespace animtest
