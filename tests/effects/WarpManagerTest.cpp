// The WarpManager in a loaded scene, headless with the null device: the chain it builds, the
// frame-rate average, the decisions and their cooldown, screen changes, and the log line per rebuild.
#include <gtest/gtest.h>

#include "EffectsScenes.h"
#include "effects/WarpManager.h"
#include "effects/WarpPlaneMesh.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"

namespace game {
namespace {

class WarpManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = files.load(test::warpScene(), false, 1920, 1080);
    warp = engine->scene().find("WarpCamera")->getComponent<WarpManager>();
    plane = engine->scene().find("WarpPlane")->getComponent<pl::SkinnedMeshRenderer>();
    mainCamera = engine->scene().find("MainCamera")->getComponent<pl::Camera>();
    ASSERT_TRUE(warp && plane && mainCamera);
  }
  // Frames of 1/64 s (64 frames a second, exact in binary so the clock lands on the cooldown).
  void frames(int n, float dt = 1.0f / 64.0f) {
    for (int i = 0; i < n; ++i) engine->step(dt);
  }
  std::vector<std::string> resolutionLines() const {
    std::vector<std::string> out;
    for (const auto& l : engine->log().lines())
      if (l.rfind("Changing screen resolution to ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string state() const { return (warp->superSample ? "super " : "sub ") + std::to_string(warp->sampleFactor); }

  test::SceneFile files;
  std::unique_ptr<pl::Engine> engine;
  WarpManager* warp = nullptr;
  pl::SkinnedMeshRenderer* plane = nullptr;
  pl::Camera* mainCamera = nullptr;
};

TEST_F(WarpManagerTest, CreationBuildsTheChainAtTheLongerSide) {
  const auto asset = plane->sharedMaterial();
  frames(1);
  ASSERT_TRUE(warp->rt);
  EXPECT_EQ(warp->rt->width(), 1920);
  EXPECT_EQ(warp->rt->height(), 1920);
  EXPECT_FALSE(warp->rt->hasDepth());
  EXPECT_EQ(warp->rt->wrapMode(), pl::WrapMode::Mirror);
  EXPECT_EQ(resolutionLines(), std::vector<std::string>{"Changing screen resolution to 1920x1920..."});
  // The view image is the main camera's target and the main texture of the plane's private material.
  EXPECT_EQ(mainCamera->targetTexture(), warp->rt);
  const auto material = plane->sharedMaterial();
  EXPECT_NE(material, asset) << "the plane draws with a copy, not the material asset";
  EXPECT_EQ(material->mainTexture(), warp->rt);
  EXPECT_EQ(asset->mainTexture(), nullptr) << "the asset itself is left alone";
  // The plane and the warp camera fit the 16:9 screen.
  const pl::Vec3 s = engine->scene().find("WarpPlane")->localScale();
  EXPECT_FLOAT_EQ(s.x, 61.0f / 9);
  EXPECT_FLOAT_EQ(s.y, 61.0f / 9);
  EXPECT_FLOAT_EQ(s.z, 0);
  EXPECT_EQ(warp->warpCamera.get(), engine->scene().find("WarpCamera")->getComponent<pl::Camera>());
  EXPECT_FLOAT_EQ(warp->warpCamera->orthographicSize, 0.5f);
  EXPECT_EQ(state(), "super 1");
  // The plane carries the seven deformation targets, all at rest.
  EXPECT_EQ(plane->blendShapeCount(), kWarpDeformationCount);
}

TEST_F(WarpManagerTest, PortraitScreenGivesTheSamePlaneAndATallerView) {
  pl::Graphics::setScreenSize(1080, 1920);
  frames(1);
  EXPECT_FLOAT_EQ(engine->scene().find("WarpPlane")->localScale().x, 61.0f / 9);
  EXPECT_FLOAT_EQ(warp->warpCamera->orthographicSize, 8.0f / 9);
  EXPECT_EQ(warp->rt->width(), 1920);
}

TEST_F(WarpManagerTest, AverageIsTheMeanRateSinceTheLastRebuild) {
  frames(1);
  EXPECT_EQ(warp->fpsSampleQty, 1);
  EXPECT_FLOAT_EQ(warp->curAvgFPS, 64);
  frames(1, 1.0f / 32);
  frames(2, 1.0f / 16);
  EXPECT_EQ(warp->fpsSampleQty, 4);
  EXPECT_FLOAT_EQ(warp->curAvgFPS, (64 + 32 + 16 + 16) / 4.0f);
}

TEST_F(WarpManagerTest, FirstDecisionComesWhenTheClockReachesTheCooldown) {
  frames(159);  // clock 159/64 s, just short of 2.5 s
  EXPECT_EQ(state(), "super 1");
  EXPECT_EQ(warp->lastFPSCheck, 0.0f);
  frames(1);  // clock 2.5 s exactly: 64 fps raises
  EXPECT_EQ(state(), "super 2");
  EXPECT_FLOAT_EQ(warp->lastFPSCheck, 2.5f);
  EXPECT_EQ(warp->rt->width(), 3840);
  EXPECT_EQ(warp->fpsSampleQty, 0) << "a rebuild resets the average";
  EXPECT_EQ(resolutionLines().back(), "Changing screen resolution to 3840x3840...");
  // Already at the largest super-sampling: the next decision changes nothing and builds nothing.
  frames(160);
  EXPECT_EQ(state(), "super 2");
  EXPECT_FLOAT_EQ(warp->lastFPSCheck, 5.0f);
  EXPECT_EQ(resolutionLines().size(), 2u);
  EXPECT_EQ(warp->fpsSampleQty, 160) << "a decision without a rebuild keeps averaging";
}

struct Threshold {
  int increases, reduces;  // thresholds given to the component
  float dt;                // frame duration: the rate is 1/dt
  const char* after;       // state after the first decision
  std::size_t logLines;
};

class WarpThresholds : public WarpManagerTest, public ::testing::WithParamInterface<Threshold> {};

TEST_P(WarpThresholds, RaiseAtOrAboveLowerAtOrBelow) {
  const Threshold& t = GetParam();
  warp->increasesResolutionFps = t.increases;
  warp->reduceResolutionFps = t.reduces;
  const int n = static_cast<int>(2.5f / t.dt + 0.5f);
  frames(n, t.dt);
  EXPECT_EQ(state(), t.after);
  EXPECT_EQ(resolutionLines().size(), t.logLines);
  EXPECT_NEAR(warp->lastFPSCheck, 2.5f, 1e-4f) << "every decision stamps its time";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, WarpThresholds,
    ::testing::Values(Threshold{64, 32, 1.0f / 64, "super 2", 2},   // exactly the raising rate
                      Threshold{100, 64, 1.0f / 64, "sub 2", 1},    // exactly the lowering rate: a mode switch
                      Threshold{55, 45, 5.0f / 256, "super 1", 1},  // 51.2 fps, in between: nothing
                      Threshold{55, 45, 1.0f / 32, "sub 2", 1},     // defaults, slow
                      Threshold{55, 45, 1.0f / 64, "super 2", 2}    // defaults, fast
                      ));

TEST_F(WarpManagerTest, LoweringFromNativeSwitchesModeThenSubSamples) {
  frames(80, 1.0f / 32);  // 32 fps until 2.5 s
  EXPECT_EQ(state(), "sub 2");
  EXPECT_EQ(warp->rt->width(), 1920) << "a mode switch keeps the old view image";
  EXPECT_EQ(resolutionLines().size(), 1u) << "and writes no log line";
  EXPECT_EQ(warp->fpsSampleQty, 80) << "nor resets the average";
  frames(80, 1.0f / 32);
  EXPECT_EQ(state(), "sub 3");
  EXPECT_EQ(warp->rt->width(), 640);
  EXPECT_EQ(resolutionLines().back(), "Changing screen resolution to 640x640...");
  frames(160, 1.0f / 32);
  EXPECT_EQ(state(), "sub 4");
  EXPECT_EQ(warp->rt->width(), 480);
  frames(80, 1.0f / 32);  // at the limit: no change, no rebuild
  EXPECT_EQ(state(), "sub 4");
  EXPECT_EQ(resolutionLines().size(), 3u);
}

TEST_F(WarpManagerTest, SubSamplingByThreeOnALongerSideOfAThousand) {
  pl::Graphics::setScreenSize(1000, 700);
  frames(160, 1.0f / 32);  // super 1 -> sub 2 (switch) at 2.5 s, sub 3 at 5 s
  EXPECT_EQ(state(), "sub 3");
  EXPECT_EQ(warp->rt->width(), 333);
  EXPECT_EQ(resolutionLines().back(), "Changing screen resolution to 333x333...");
}

TEST_F(WarpManagerTest, ResizingRebuildsOnTheNextFrameEvenWithinTheCooldown) {
  frames(100);
  const float check = warp->lastFPSCheck;
  pl::Graphics::setScreenSize(1280, 720);
  frames(1);
  EXPECT_EQ(warp->rt->width(), 1280);
  EXPECT_EQ(resolutionLines().back(), "Changing screen resolution to 1280x1280...");
  EXPECT_EQ(warp->fpsSampleQty, 0) << "the average starts again";
  EXPECT_EQ(warp->lastFPSCheck, check) << "but the cooldown does not";
  EXPECT_EQ(warp->lastScreenSize, pl::Vec2(1280, 720));
  frames(5);
  EXPECT_EQ(resolutionLines().size(), 2u) << "one rebuild per change";
}

TEST_F(WarpManagerTest, ADecisionAndAResizeInOneFrameRebuildOnce) {
  frames(159);
  pl::Graphics::setScreenSize(800, 800);
  frames(1);  // the raise rebuilds at the new size and records it
  EXPECT_EQ(state(), "super 2");
  EXPECT_EQ(warp->rt->width(), 1600);
  EXPECT_FLOAT_EQ(engine->scene().find("WarpPlane")->localScale().z, 6);
  EXPECT_EQ(resolutionLines().size(), 2u);
}

TEST_F(WarpManagerTest, GlowStaysOnDesktops) {
  frames(2);
  EXPECT_NE(engine->scene().find("WarpCamera")->getComponent<pl::GlowEffect>(), nullptr);
}

TEST(WarpManagerMobile, GlowIsRemovedOnPhones) {
  test::SceneFile files;
  auto engine = files.load(test::warpScene(), false, 1080, 1920);
  engine->app().isMobile = true;
  pl::Object* cam = engine->scene().find("WarpCamera");
  pl::Ref<pl::GlowEffect> glow = cam->getComponent<pl::GlowEffect>();
  engine->step(1.0f / 60);
  EXPECT_FALSE(glow) << "gone at the end of the creation frame";
  EXPECT_EQ(cam->getComponent<pl::GlowEffect>(), nullptr);
  EXPECT_TRUE(cam->getComponent<WarpManager>()->rt);
}

}  // namespace
}  // namespace game
