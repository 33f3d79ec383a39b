// The game played with a game controller on the desktop platform: a window on SDL's offscreen
// driver and a virtual controller, through the same run loop a player's desktop uses.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/platform/desktop/DesktopRun.h"
#include "engine/ui/UiSystem.h"
#include "../engine/platform/VirtualPad.h"
#include "run/GameComponents.h"
#include "run/PlayerController.h"

namespace {

using pltest::VirtualPad;

game::PlayerController* livePlayer(pl::Engine& engine) {
  for (game::PlayerController* p : engine.scene().findAll<game::PlayerController>())
    if (!p->hasFailed()) return p;
  return nullptr;
}

TEST(ControllerPlay, TheAButtonStartsARunAndTurnsTheMarker) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The offscreen driver's window never has keyboard focus, without which SDL holds back
  // controller events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  game::registerGameComponents();
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  std::optional<VirtualPad> pad;

  // After each frame: once the marker waits, press A; once it moves, press A again; stop when it
  // has turned. A press set after frame N arrives as frame N + 1's input.
  enum class Stage { Waiting, Starting, Running, Turning, Turned } stage = Stage::Waiting;
  pl::Vec2 facingAtStart{0.0f};
  std::uint64_t pressedOn = 0;
  engine.addFrameService([&](pl::Engine& e) {
    if (!pad) {
      pad.emplace();  // the window's controller subsystem is up once the first frame ran
      return;
    }
    game::PlayerController* p = livePlayer(e);
    if (!p) return;
    if (pressedOn && e.time().frame == pressedOn + 1) pad->button(SDL_CONTROLLER_BUTTON_A, false);
    switch (stage) {
      case Stage::Waiting:
        if (!p->isAnimating && !p->isMoving) {
          pad->button(SDL_CONTROLLER_BUTTON_A, true);
          pressedOn = e.time().frame;
          stage = Stage::Starting;
        }
        break;
      case Stage::Starting:
        if (p->isMoving) {
          stage = Stage::Running;
          facingAtStart = p->facing();
        }
        break;
      case Stage::Running:
        if (e.time().frame > pressedOn + 10) {
          pad->button(SDL_CONTROLLER_BUTTON_A, true);
          pressedOn = e.time().frame;
          stage = Stage::Turning;
        }
        break;
      case Stage::Turning:
        if (p->isTurning || p->facing() != facingAtStart) {
          stage = Stage::Turned;
          e.app().quit();
        }
        break;
      case Stage::Turned: break;
    }
  });

  pl::DesktopOptions options;
  options.window.width = 320;
  options.window.height = 240;
  options.window.vsync = false;
  options.frames = 2000;
  options.load = [&engine] {
    pl::installUi();
    engine.loadBuildList();
    engine.loadSceneNow("SquareScene");
  };
  const pl::DesktopResult r = pl::runDesktop(engine, options);
  ASSERT_TRUE(r.opened) << r.error;
  ASSERT_TRUE(pad && pad->attached()) << SDL_GetError();
  EXPECT_EQ(stage, Stage::Turned) << "stage " << static_cast<int>(stage) << " after " << engine.time().frame
                                  << " frames";
  pad.reset();
}

}  // namespace
