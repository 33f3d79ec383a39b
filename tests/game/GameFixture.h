#pragma once
// Runs real scenes headless: the host with the renderer's null device, the game's components, a
// fixed frame step and input injected through the host's queue.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/PlayerController.h"

#include "engine/physics2d/Collider2D.h"

namespace gametest {

constexpr float kDt = 1.0f / 60.0f;

struct GameFixture : ::testing::Test {
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};

  GameFixture() {
    pl::registerCoreComponents();
    pl::registerRenderComponents();
    pl::registerPhysics2DComponents();
    pl::registerUiComponents();
    pl::registerAnimComponents();
    pl::registerAudioComponents();
    game::registerGameComponents();
    pl::installRenderer(engine);
    pl::installUi();
    engine.loadBuildList();
  }

  void load(const std::string& scene) { engine.loadSceneNow(scene); }
  void step(int frames = 1, float dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.step(dt);
  }
  // Steps until the condition holds (at most `limit` frames); false when it never did.
  template <class F>
  bool stepUntil(F condition, int limit = 6000) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      step();
    }
    return condition();
  }

  // A press: down during the next frame, up the frame after.
  void pressKey(pl::Key key) {
    engine.input().queue({pl::InputEvent::Type::KeyDown, key, {}, 0});
    step();
    engine.input().queue({pl::InputEvent::Type::KeyUp, key, {}, 0});
  }
  void click(pl::Vec2 pixel) {
    engine.input().queue({pl::InputEvent::Type::MouseMove, pl::Key::None, pixel, 0});
    engine.input().queue({pl::InputEvent::Type::MouseDown, pl::Key::None, pixel, 0});
    step();
    engine.input().queue({pl::InputEvent::Type::MouseUp, pl::Key::None, pixel, 0});
  }
  void touch(pl::Vec2 pixel, int id = 0) {
    engine.input().queue({pl::InputEvent::Type::TouchBegan, pl::Key::None, pixel, id});
    step();
    engine.input().queue({pl::InputEvent::Type::TouchEnded, pl::Key::None, pixel, id});
  }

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
