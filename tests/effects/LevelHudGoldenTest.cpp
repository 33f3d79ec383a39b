// The level's interface as a player sees it, drawn headless through Mesa and compared with
// tests/data/golden/hud/*.png: on a desktop and on a phone held upright and sideways, waiting for
// the start (hint, level buttons with the current one marked and one under the mouse, the speaker)
// and during a run (the score tab in the level's colour). The cameras are switched off so that only
// the interface is drawn: the pictures stay those of the HUD whatever the warp view shows. Here
// because this suite has the GL context and the game.
#include <gtest/gtest.h>

#include <string>

#include "Golden.h"
#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/ScoreManager.h"

namespace game {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct HudCase {
  const char* name;
  bool mobile;
  int width, height;
  bool scoring;  // during a run with three points, else waiting with the mouse over a button
};

class LevelHud : public pl::test::GlFixture, public ::testing::WithParamInterface<HudCase> {
 protected:
  int width() const override { return GetParam().width; }
  int height() const override { return GetParam().height; }
  void TearDown() override {
    engine = nullptr;
    GlFixture::TearDown();
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->step(kDt);
  }
  void queue(pl::InputEvent::Type type, pl::Key key = pl::Key::None, pl::Vec2 at = {}) {
    engine->input().queue({type, key, at, 0});
  }
  pl::Engine* engine = nullptr;  // the fixture's
};

TEST_P(LevelHud, ShowsTheInterface) {
  if (IsSkipped() || HasFatalFailure()) return;
  const HudCase c = GetParam();
  pl::registerCoreComponents();
  pl::registerRenderComponents();
  pl::registerPhysics2DComponents();
  pl::registerUiComponents();
  pl::registerAnimComponents();
  pl::registerAudioComponents();
  registerGameComponents();
  engine = engine_.get();
  engine->app().isMobile = c.mobile;
  pl::installRenderer(*engine);
  pl::installUi();
  engine->loadBuildList();
  engine->loadSceneNow("SquareScene");
  step();
  for (pl::Camera* cam : engine->scene().findAll<pl::Camera>()) cam->setEnabled(false);
  if (c.scoring) {
    step(40);  // the player grows in
    queue(pl::InputEvent::Type::KeyDown, pl::Key::Space);
    step();
    queue(pl::InputEvent::Type::KeyUp, pl::Key::Space);
    ScoreManager& score = *engine->scene().findFirst<ScoreManager>();
    for (int i = 0; i < 3; ++i) score.AddPoints(1);
    step(70);  // the tab slides in within a second; the last pop has settled
  } else {
    const auto r =
        engine->scene().find("Level/UI/LevelChoice/TriangleButton")->getComponent<pl::RectTransform>()->screenRect();
    queue(pl::InputEvent::Type::MouseMove, pl::Key::None, {r->x + r->width / 2, r->y + r->height / 2});
    step(40);  // the hint has faded in
  }
  EXPECT_TRUE(pl::test::matchesGolden(std::string("hud/") + c.name, screen()));
}

INSTANTIATE_TEST_SUITE_P(Table, LevelHud,
                         ::testing::Values(HudCase{"desktop_waiting", false, 640, 360, false},
                                           HudCase{"desktop_scoring", false, 640, 360, true},
                                           HudCase{"phone_portrait_waiting", true, 270, 585, false},
                                           HudCase{"phone_landscape_waiting", true, 585, 270, false}),
                         [](const ::testing::TestParamInfo<HudCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace game
