// The desktop window on SDL's offscreen driver: the same code as on a desktop, with no display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Preferences.h"
#include "engine/platform/PlatformInput.h"
#include "engine/platform/desktop/DesktopRun.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "VirtualPad.h"

namespace pl {
namespace {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  Engine host;  // current: the engine whose renderer a window opened here draws with
};

TEST_F(SdlWindowTest, OpensACoreContextWhoseDrawableIsTheScreen) {
  std::string err;
  WindowConfig cfg;
  cfg.width = 320;
  cfg.height = 200;
  cfg.vsync = false;
  auto w = SdlWindow::open(cfg, &err);
  ASSERT_TRUE(w) << err;
  EXPECT_TRUE(Graphics::hasGL());
  EXPECT_EQ(w->drawableWidth(), 320);
  EXPECT_EQ(Graphics::screenHeight(), 200);
  EXPECT_NE(w->description().find("offscreen"), std::string::npos) << w->description();
  w.reset();
  EXPECT_FALSE(Graphics::hasGL());
}

TEST_F(SdlWindowTest, EventsBecomeInputWithTheOriginAtTheBottomLeft) {
  std::string err;
  WindowConfig cfg;
  cfg.width = 100;
  cfg.height = 50;
  auto w = SdlWindow::open(cfg, &err);
  ASSERT_TRUE(w) << err;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  SDL_PushEvent(&key);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 10;
  click.button.y = 5;
  SDL_PushEvent(&click);
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  std::vector<PlatformEvent> events;
  w->pollEvents(events);
  EXPECT_TRUE(applyPlatformEvents(events, engine));
  Input& input = engine.input();
  input.beginFrame();
  EXPECT_TRUE(input.keyDown(Key::Space));
  EXPECT_TRUE(input.mouseButtonDown());
  EXPECT_EQ(input.mousePosition(), Vec2(10, 45));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  events.clear();
  w->pollEvents(events);
  EXPECT_FALSE(applyPlatformEvents(events, engine)) << "closing the window ends the loop";
}

// Quits the game after a few frames.
class QuitAfter : public Component {
  PL_COMPONENT(QuitAfter)
 public:
  static void describe(Describe<QuitAfter>& d) { d.field("frames", &QuitAfter::frames); }
  int frames = 3;
  int seen = 0;

 protected:
  void update() override {
    if (++seen == frames) engine().app().quit();
  }
};

TEST_F(SdlWindowTest, RunLoopStepsAndRendersUntilTheGameQuits) {
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  Object* cam = engine.scene().createObject("Main Camera");
  cam->addComponent<Camera>()->backgroundColor = Color{1, 0, 0, 1};
  auto* q = cam->addComponent<QuitAfter>();
  WindowConfig cfg;
  cfg.width = 64;
  cfg.height = 48;
  cfg.vsync = false;
  std::string err;
  ASSERT_TRUE(runDesktop(engine, cfg, &err)) << err;
  EXPECT_EQ(q->seen, 3);
  EXPECT_EQ(engine.time().frame, 3u);
  EXPECT_EQ(engine.app().screenWidth, 64);
}

using pltest::VirtualPad;

// A window with a controller plugged in, and the engine its events reach.
class ControllerTest : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    // SDL keeps controller events from a window without keyboard focus, and the offscreen
    // driver's window never has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 48;
    cfg.vsync = false;
    std::string err;
    window = SdlWindow::open(cfg, &err);
    ASSERT_TRUE(window) << err;
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->attached()) << SDL_GetError();
    frame();  // the window opens the controller it is told of
  }
  void TearDown() override {
    pad.reset();
    window.reset();
  }
  // One frame: the window's events become this frame's input.
  Input& frame() {
    std::vector<PlatformEvent> events;
    window->pollEvents(events);
    applyPlatformEvents(events, engine);
    engine.input().beginFrame();
    return engine.input();
  }
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<VirtualPad> pad;
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
};

TEST_F(ControllerTest, ButtonsArriveAsTheKeysTheGameReads) {
  const std::pair<SDL_GameControllerButton, Key> cases[] = {
      {SDL_CONTROLLER_BUTTON_A, Key::Space},
      {SDL_CONTROLLER_BUTTON_B, Key::Space},
      {SDL_CONTROLLER_BUTTON_X, Key::Space},
      {SDL_CONTROLLER_BUTTON_Y, Key::Space},
      {SDL_CONTROLLER_BUTTON_START, Key::Escape},
      {SDL_CONTROLLER_BUTTON_BACK, Key::P},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::LeftShift},
  };
  for (const auto& [button, key] : cases) {
    pad->button(button, true);
    EXPECT_TRUE(frame().keyDown(key)) << SDL_GameControllerGetStringForButton(button);
    EXPECT_TRUE(frame().keyHeld(key)) << SDL_GameControllerGetStringForButton(button);
    pad->button(button, false);
    EXPECT_TRUE(frame().keyUp(key)) << SDL_GameControllerGetStringForButton(button);
  }
}

// A stick counts as pushed past half way and as let go below a quarter; a key held by the stick
// and the D-pad goes up when the last of them lets go.
TEST_F(ControllerTest, SticksPressKeysWithAGapAndSharedKeysWaitForTheLastControl) {
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -12000);
  EXPECT_FALSE(frame().keyHeld(Key::Up)) << "not yet half way";
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
  EXPECT_TRUE(frame().keyDown(Key::Up)) << "the left stick up flies forward";
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, -12000);
  EXPECT_TRUE(frame().keyHeld(Key::Up)) << "still past a quarter";
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  frame();
  pad->axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_TRUE(frame().keyHeld(Key::Up)) << "the D-pad still holds it";
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_TRUE(frame().keyUp(Key::Up));

  // A trigger rests at the low end of the virtual joystick's axis.
  const std::pair<std::pair<SDL_GameControllerAxis, Sint16>, Key> axes[] = {
      {{SDL_CONTROLLER_AXIS_LEFTY, 32767}, Key::Down},  {{SDL_CONTROLLER_AXIS_LEFTX, -32768}, Key::Left},
      {{SDL_CONTROLLER_AXIS_LEFTX, 32767}, Key::Right}, {{SDL_CONTROLLER_AXIS_RIGHTY, -32768}, Key::E},
      {{SDL_CONTROLLER_AXIS_RIGHTY, 32767}, Key::Q},    {{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767}, Key::LeftShift},
  };
  for (const auto& [motion, key] : axes) {
    pad->axis(motion.first, motion.second);
    EXPECT_TRUE(frame().keyDown(key)) << keyName(key);
    const bool trigger = motion.first == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    pad->axis(motion.first, trigger ? -32768 : 0);
    EXPECT_TRUE(frame().keyUp(key)) << keyName(key);
  }
}

TEST_F(ControllerTest, AControllerUnpluggedReleasesWhatItHeld) {
  pad->button(SDL_CONTROLLER_BUTTON_A, true);
  pad->axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Input& in = frame();
  ASSERT_TRUE(in.keyHeld(Key::Space));
  ASSERT_TRUE(in.keyHeld(Key::Right));
  pad->detach();
  frame();
  EXPECT_FALSE(engine.input().keyHeld(Key::Space));
  EXPECT_FALSE(engine.input().keyHeld(Key::Right));
}

// Changes the window as a user would: a resize on frame 1, full screen on frame 2; quits on 3.
class WindowUser : public Component {
  PL_COMPONENT(WindowUser)
 public:
  static void describe(Describe<WindowUser>&) {}
  bool resize = true, fullScreen = true;
  bool startedFullScreen = false;

 protected:
  void update() override {
    const std::uint64_t f = engine().time().frame;
    if (f == 1) startedFullScreen = engine().app().fullScreen;
    if (f == 1 && resize) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 120, 90);
    if (f == 2) engine().app().fullScreen = fullScreen;
    if (f == 3) engine().app().quit();
  }
};

TEST_F(SdlWindowTest, TheWindowKeepsItsSizeAndFullScreenInTheStore) {
  const std::string store =
      (std::filesystem::temp_directory_path() / ("polyloop_window_" + std::to_string(::getpid()) + ".json")).string();
  std::filesystem::remove(store);
  DesktopOptions options;
  options.window.width = 64;
  options.window.height = 48;
  options.window.vsync = false;
  options.rememberWindow = true;
  {
    Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, store}};
    engine.scene().createObject("User")->addComponent<WindowUser>();
    EXPECT_EQ(engine.app().screenWidth, 1280);
    ASSERT_TRUE(runDesktop(engine, options).ok);
  }
  Preferences kept(store);
  EXPECT_EQ(kept.getInt("WindowWidth"), 120);
  EXPECT_EQ(kept.getInt("WindowHeight"), 90);
  EXPECT_EQ(kept.getInt("FullScreen"), 1);
  {
    // The next run opens full screen; leaving it comes back to the stored window.
    Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, store}};
    auto* user = engine.scene().createObject("User")->addComponent<WindowUser>();
    user->resize = false;
    user->fullScreen = false;
    ASSERT_TRUE(runDesktop(engine, options).ok);
    EXPECT_TRUE(user->startedFullScreen);
    EXPECT_FALSE(engine.app().fullScreen);
    EXPECT_EQ(engine.app().screenWidth, 120);
    EXPECT_EQ(engine.app().screenHeight, 90);
  }
  EXPECT_EQ(Preferences(store).getInt("FullScreen"), 0);
  {
    // A size given on the command line wins over the stored one; a size out of range is ignored.
    Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, store}};
    options.useStoredSize = false;
    engine.scene().createObject("User")->addComponent<QuitAfter>()->frames = 1;
    ASSERT_TRUE(runDesktop(engine, options).ok);
    EXPECT_EQ(engine.app().screenWidth, 64);
  }
  {
    Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, store}};
    engine.prefs().setInt("WindowWidth", 1 << 30);
    options.useStoredSize = true;
    engine.scene().createObject("User")->addComponent<QuitAfter>()->frames = 1;
    ASSERT_TRUE(runDesktop(engine, options).ok);
    EXPECT_EQ(engine.app().screenWidth, 64);
    EXPECT_EQ(engine.app().screenHeight, 48);
  }
  std::filesystem::remove(store);
}

}  // namespace
}  // namespace pl
