#pragma once
// Runs the game's scene flow headless from the build list, as the runner does, with a preference
// file of its own so that a test can restart the game on the same store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>  // Required for: getpid, to keep parallel test runs apart

#include "GameFixture.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"

namespace gametest {

struct FlowFixture : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("polyloop-flow-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<pl::Engine> engine;
  float dt = kDt;

  FlowFixture() {
    std::filesystem::create_directories(dir);
    game::registerGameComponents();
    start();
  }
  ~FlowFixture() override {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string prefsPath() const { return (dir / "prefs.json").string(); }
  // A fresh game on the same preference file (nothing of the previous one is kept).
  void start() {
    engine.reset();
    engine = std::make_unique<pl::Engine>(pl::EngineConfig{POLYLOOP_ASSET_DIR, prefsPath()});
    pl::Graphics::setScreenSize(1280, 720);  // the new engine's screen
    pl::installRenderer(*engine);
    pl::installUi();
    engine->loadBuildList();
  }
  void load(const std::string& scene) { engine->loadSceneNow(scene); }
  void step(int frames = 1) { stepFrames(*engine, frames, dt); }
  template <class F>
  bool stepUntil(F condition, int limit = 6000) {
    return stepFramesUntil(*engine, condition, limit, dt);
  }
  void pressKey(pl::Key key) { gametest::pressKey(*engine, key, dt); }
  void click(pl::Vec2 pixel) { gametest::click(*engine, pixel, dt); }
  void tap(pl::Vec2 pixel) { touch(*engine, pixel, 0, dt); }
  // The centre of a UI element on the screen, in pixels.
  pl::Vec2 centreOf(const std::string& path) const {
    const auto r = find(path)->getComponent<pl::RectTransform>()->screenRect();
    return {r->x + r->width / 2, r->y + r->height / 2};
  }

  pl::Object* find(const std::string& path) const { return engine->scene().find(path); }
  template <class T>
  T* first() const {
    return engine->scene().findFirst<T>();
  }
};

}  // namespace gametest
