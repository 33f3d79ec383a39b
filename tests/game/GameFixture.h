#pragma once
// Runs real scenes headless: the host with the renderer's null device, the game's components, a
// fixed frame step and input injected through the host's queue.
#include <optional>
#include <string>

#include "Driving.h"
#include "run/PlayerController.h"

namespace gametest {

struct GameFixture : ::testing::Test {
  pl::Engine engine;

  // Preferences in memory unless a store file is given.
  explicit GameFixture(std::optional<std::string> prefsFile = std::nullopt)
      : engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::move(prefsFile)}) {
    game::registerGameComponents();
    pl::installRenderer(engine);
    pl::installUi();
    engine.loadBuildList();
  }

  void load(const std::string& scene) { engine.loadSceneNow(scene); }
  void step(int frames = 1, float dt = kDt) { stepFrames(engine, frames, dt); }
  template <class F>
  bool stepUntil(F condition, int limit = 6000) {
    return stepFramesUntil(engine, condition, limit, kDt);
  }
  void pressKey(pl::Key key) { gametest::pressKey(engine, key, kDt); }
  void click(pl::Vec2 pixel) { gametest::click(engine, pixel, kDt); }
  void touch(pl::Vec2 pixel, int id = 0) { gametest::touch(engine, pixel, id, kDt); }

  template <class T>
  T* first() const {
    return engine.scene().findFirst<T>();
  }
  game::PlayerController* player() const {
    // The live player: a failed one waits for the end of its frame.
    for (game::PlayerController* p : engine.scene().findAll<game::PlayerController>())
      if (!p->hasFailed()) return p;
    return nullptr;
  }
};

}  // namespace gametest
