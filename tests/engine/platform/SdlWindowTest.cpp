// The desktop window on SDL's offscreen driver: the same code as on a desktop, with no display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/PlatformInput.h"
#include "engine/platform/desktop/DesktopRun.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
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

}  // namespace
}  // namespace pl
