// A mid-run frame of each level, rendered headless through the whole chain (world, warp plane and
// shader, glow, the level's run timeline) and compared with tests/data/golden/levels/*.png. The
// run is an auto-pilot run, so the frame is the same on every run. The HUD (canvases and the world's
// score labels) is hidden for the picture: it has its own tests, and the golden image is about the
// look of the run.
#include <gtest/gtest.h>

#include "Golden.h"
#include "effects/WarpManager.h"
#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/GameStateManager.h"
#include "run/PlayerController.h"

namespace game {
namespace {

// Frames of a thirtieth of a second keep the test short; the run is as deterministic as at 60.
constexpr float kDt = 1.0f / 30.0f;
constexpr float kRunSeconds = 31.3f;

class LevelGolden : public pl::test::GlFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  int width() const override { return 320; }
  int height() const override { return 180; }
};

TEST_P(LevelGolden, MidRunFrame) {
  pl::registerCoreComponents();
  pl::registerRenderComponents();
  pl::registerPhysics2DComponents();
  pl::registerUiComponents();
  pl::registerAnimComponents();
  pl::registerAudioComponents();
  registerGameComponents();
  pl::Engine& engine = *engine_;
  engine.app().screenWidth = width();
  engine.app().screenHeight = height();
  pl::installRenderer(engine);
  pl::installUi();
  engine.loadBuildList();
  engine.loadSceneNow(GetParam());
  // The view image stays at the screen's size (no adaptive decisions): the picture does not
  // depend on how fast this machine renders.
  engine.scene().findFirst<WarpManager>()->fpsCheckCooldown = 1e9f;
  for (int i = 0; i < 20; ++i) engine.step(kDt);
  auto* player = engine.scene().findFirst<PlayerController>();
  ASSERT_NE(player, nullptr);
  for (pl::Key k : player->easterEggSequence) {
    engine.input().queue({pl::InputEvent::Type::KeyDown, k, {}, 0});
    engine.step(kDt);
    engine.input().queue({pl::InputEvent::Type::KeyUp, k, {}, 0});
    engine.step(kDt);
  }
  auto* state = engine.scene().findFirst<GameStateManager>();
  ASSERT_TRUE(state && state->isPlaying) << "the auto-pilot run has started";
  for (int i = 0; i < static_cast<int>(kRunSeconds / kDt) - 1; ++i) engine.step(kDt);
  ASSERT_TRUE(state->isPlaying) << "the auto-pilot is still going " << kRunSeconds << " s in";
  for (pl::Canvas* c : engine.scene().findAll<pl::Canvas>()) c->setEnabled(false);
  for (pl::TextRenderer* t : engine.scene().findAll<pl::TextRenderer>()) t->setEnabled(false);
  engine.step(kDt);
  EXPECT_TRUE(pl::test::matchesGolden(std::string("levels/") + GetParam(), screen(), 8, 0.01));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelGolden,
                         ::testing::Values("SquareScene", "TriangleScene", "PentagonScene", "HexagonScene"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace game
