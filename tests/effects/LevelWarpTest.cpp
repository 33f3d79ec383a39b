// The warp view in the four levels, headless with the null device: the chain is built, and during a
// run the level's timeline drives the setter, the plane, the glow and the camera in time with the
// level's tempo, the setter copies its fields into the warp material, and a failure stops it all.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/WarpManager.h"
#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/GameStateManager.h"

namespace game {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Level {
  const char* scene;
  float bpm;
};

class LevelWarp : public ::testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    registerGameComponents();
    pl::Graphics::setScreenSize(1280, 720);
    pl::installRenderer(engine);
    pl::installUi();
    engine.loadBuildList();
    engine.loadSceneNow(GetParam().scene);
    warp = engine.scene().findFirst<WarpManager>();
    setter = engine.scene().findFirst<WarpPlaneMaterialPropertySetter>();
    state = engine.scene().findFirst<GameStateManager>();
    ASSERT_TRUE(warp && setter && state);
    plane = state->warpPlaneRenderer.get();
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.step(kDt);
  }
  void pressSpace() {
    engine.input().queue({pl::InputEvent::Type::KeyDown, pl::Key::Space, {}, 0});
    step();
    engine.input().queue({pl::InputEvent::Type::KeyUp, pl::Key::Space, {}, 0});
  }
  pl::Material& material() { return *plane->sharedMaterial(); }

  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  WarpManager* warp = nullptr;
  WarpPlaneMaterialPropertySetter* setter = nullptr;
  GameStateManager* state = nullptr;
  pl::SkinnedMeshRenderer* plane = nullptr;
};

TEST_P(LevelWarp, RunTimelineAnimatesTheViewInTimeWithTheTempo) {
  step(60);  // the player grows in
  EXPECT_EQ(engine.log().lines().front(), "Changing screen resolution to 1280x1280...");
  EXPECT_EQ(material().mainTexture(), warp->rt);
  EXPECT_EQ(plane->blendShapeCount(), 7);
  EXPECT_FALSE(setter->enabled()) << "off between runs";

  pressSpace();
  ASSERT_TRUE(state->isPlaying);
  ASSERT_TRUE(state->playableDirector && state->playableDirector->isPlaying);
  EXPECT_TRUE(setter->enabled());
  const float beat = 60.0f / GetParam().bpm;
  const float start = state->playableDirector->time;

  // Forty beats in, sample the noise on the beat and half a beat later: it pulses with the tempo.
  float onBeat = 0, offBeat = 0, weights = 0, glow = 0, turn = 0;
  auto stepTo = [&](float beats) {
    for (int i = 0; i < 100000 && state->isPlaying && state->playableDirector->time - start < beats * beat; ++i) step();
    ASSERT_TRUE(state->isPlaying) << "the run is still going";
  };
  for (int k = 40; k < 48; ++k) {
    stepTo(static_cast<float>(k));
    onBeat += setter->targetNoiseAmount;
    stepTo(static_cast<float>(k) + 0.25f);
    offBeat += setter->targetNoiseAmount;
    for (int i = 0; i < 7; ++i) weights += plane->getBlendShapeWeight(i);
    glow += engine.scene().find("Level/WarpCamera")->getComponent<pl::GlowEffect>()->innerGlowIntensity;
    turn += std::abs(state->cam->object().localRotation().z);
  }
  EXPECT_GT(onBeat, offBeat * 1.5f) << "noise peaks on the beat";
  EXPECT_GT(weights, 0.0f) << "the plane deforms";
  EXPECT_GT(glow, 0.0f);
  EXPECT_GT(turn, 0.0f) << "the camera sways";

  // The timeline moves the setter in the late step; the setter copies in the next frame's update.
  const float noise = setter->targetNoiseAmount, factor = setter->scaleFactor;
  const pl::Vec3 s = plane->object().localScale();
  step();
  EXPECT_FLOAT_EQ(material().getFloat("_NoiseAmount"), noise);
  const float t = (s.x + s.y) * 0.5f + 4.0f + 2.0f * factor;
  EXPECT_FLOAT_EQ(material().getTextureScale("_MainTex").x, t);
  EXPECT_FLOAT_EQ(material().getTextureOffset("_MainTex").y, -(t - 1.0f) * 0.5f);

  // A failure stops the timeline and the setter; the rest state takes over.
  state->PlayerFailed();
  EXPECT_FALSE(state->playableDirector->isPlaying);
  EXPECT_FALSE(setter->enabled());
  step(300);
  EXPECT_FLOAT_EQ(material().getFloat("_NoiseAmount"), 0.0f);
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(plane->getBlendShapeWeight(i), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWarp,
                         ::testing::Values(Level{"SquareScene", 120}, Level{"TriangleScene", 100},
                                           Level{"PentagonScene", 130}, Level{"HexagonScene", 140}),
                         [](const ::testing::TestParamInfo<Level>& i) { return std::string(i.param.scene); });

}  // namespace
}  // namespace game
