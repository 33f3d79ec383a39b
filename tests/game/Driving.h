#pragma once
// Frame stepping and injected input for a test's engine, shared by the game's fixtures. Input goes
// through the host's queue: down during the next frame, up the frame after.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"

namespace gametest {

constexpr float kDt = 1.0f / 60.0f;

inline void stepFrames(pl::Engine& engine, int frames, float dt) {
  for (int i = 0; i < frames; ++i) engine.step(dt);
}

// Steps until the condition holds (at most `limit` frames); false when it never did.
template <class F>
bool stepFramesUntil(pl::Engine& engine, F condition, int limit, float dt) {
  for (int i = 0; i < limit; ++i) {
    if (condition()) return true;
    engine.step(dt);
  }
  return condition();
}

inline void pressKey(pl::Engine& engine, pl::Key key, float dt) {
  engine.input().queue({pl::InputEvent::Type::KeyDown, key, {}, 0});
  engine.step(dt);
  engine.input().queue({pl::InputEvent::Type::KeyUp, key, {}, 0});
}

inline void click(pl::Engine& engine, pl::Vec2 pixel, float dt) {
  engine.input().queue({pl::InputEvent::Type::MouseMove, pl::Key::None, pixel, 0});
  engine.input().queue({pl::InputEvent::Type::MouseDown, pl::Key::None, pixel, 0});
  engine.step(dt);
  engine.input().queue({pl::InputEvent::Type::MouseUp, pl::Key::None, pixel, 0});
}

inline void touch(pl::Engine& engine, pl::Vec2 pixel, int id, float dt) {
  engine.input().queue({pl::InputEvent::Type::TouchBegan, pl::Key::None, pixel, id});
  engine.step(dt);
  engine.input().queue({pl::InputEvent::Type::TouchEnded, pl::Key::None, pixel, id});
}

}  // namespace gametest
