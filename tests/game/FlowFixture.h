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
    pl::registerCoreComponents();
    pl::registerRenderComponents();
    pl::registerPhysics2DComponents();
    pl::registerUiComponents();
    pl::registerAnimComponents();
    pl::registerAudioComponents();
    game::registerGameComponents();
    pl::Graphics::setScreenSize(1280, 720);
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
    pl::installRenderer(*engine);
    pl::installUi();
    engine->loadBuildList();
  }
  void load(const std::string& scene) { engine->loadSceneNow(scene); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->step(dt);
  }
  template <class F>
  bool stepUntil(F condition, int limit = 6000) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      step();
    }
    return condition();
  }
  // Input goes down during the next frame and up the frame after.
  void pressKey(pl::Key key) {
    engine->input().queue({pl::InputEvent::Type::KeyDown, key, {}, 0});
    step();
    engine->input().queue({pl::InputEvent::Type::KeyUp, key, {}, 0});
  }
  void click(pl::Vec2 pixel) {
    engine->input().queue({pl::InputEvent::Type::MouseMove, pl::Key::None, pixel, 0});
    engine->input().queue({pl::InputEvent::Type::MouseDown, pl::Key::None, pixel, 0});
    step();
    engine->input().queue({pl::InputEvent::Type::MouseUp, pl::Key::None, pixel, 0});
  }
  void tap(pl::Vec2 pixel) {
    engine->input().queue({pl::InputEvent::Type::TouchBegan, pl::Key::None, pixel, 0});
    step();
    engine->input().queue({pl::InputEvent::Type::TouchEnded, pl::Key::None, pixel, 0});
  }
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
