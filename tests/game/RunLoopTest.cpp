// The run loop in the arena: spawn, grow-in, start, movement, tutorial cue, turns, auto-pilot,
// failure and respawn, and the game state's calm values between runs.
#include <array>
#include <cmath>
#include <optional>

#include "ArenaFixture.h"
#include "effects/WarpManager.h"
#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "run/BeatPump.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

using Events = std::vector<std::string>;

struct Run : ArenaFixture {};

TEST_F(Run, SpawnsGrowsInStartsFailsAndRespawnsInOrder) {
  // No tutorial slow-down, which would keep a first run creeping short of the wall.
  engine.loadTemplate("templates/Player.json")->getComponent<game::PlayerController>()->tutorialDistance = 0.0f;
  loadArena();
  step();
  ASSERT_NE(player(), nullptr) << "the game state spawns the first player at creation";
  EXPECT_EQ(player()->object().position(), pl::Vec3(0.0f));
  EXPECT_TRUE(recorder->events.empty()) << "its creation step, and PlayerSpawned, come a frame later";

  step();
  EXPECT_EQ(recorder->events, (Events{"spawned 1/1"}));
  game::PlayerController* p = player();
  EXPECT_TRUE(p->isAnimating);
  EXPECT_EQ(p->object().localScale(), pl::Vec3(0.0f));
  pressKey(pl::Key::Space);
  EXPECT_FALSE(p->isMoving) << "input during the grow-in is ignored";
  step(14);  // 15 frames = 0.25 s since the grow-in began
  EXPECT_NEAR(p->object().localScale().x, 0.5f, 0.02f);
  ASSERT_TRUE(stepUntil([&] { return !p->isAnimating; }, 60));
  EXPECT_EQ(p->object().localScale(), pl::Vec3(1.0f));
  EXPECT_FALSE(state().isPlaying);

  step(10);
  EXPECT_EQ(p->object().position(), pl::Vec3(0.0f)) << "a waiting player does not move";
  pressKey(pl::Key::Space);
  EXPECT_TRUE(p->isMoving);
  EXPECT_TRUE(state().isPlaying);
  EXPECT_TRUE(first<game::WarpPlaneMaterialPropertySetter>()->enabled()) << "the run's visuals are on";
  EXPECT_EQ(recorder->events, (Events{"spawned 1/1", "started 1/1"}));

  pl::Ref<game::PlayerController> firstPlayer = p;
  wallAhead(2.0f);
  ASSERT_TRUE(stepUntil([&] { return recorder->events.size() == 3; }, 300));
  EXPECT_EQ(recorder->events.back(), "failed 2/1")
      << "the next player exists when PlayerFailed is delivered but has not run its creation step";
  EXPECT_NE(engine.scene().findByName("PlayerFailParticles"), nullptr);
  EXPECT_EQ(first<pl::CameraShaker>()->activeShakes(), 1u);
  EXPECT_TRUE(state().chooseLevelButtons->IsShown()) << "the level-choice panel shows at a failure";
  EXPECT_FALSE(state().isPlaying);
  EXPECT_FALSE(first<game::WarpPlaneMaterialPropertySetter>()->enabled());

  EXPECT_FALSE(firstPlayer) << "destroyed at the end of the frame it failed in";
  step();
  EXPECT_EQ(recorder->events, (Events{"spawned 1/1", "started 1/1", "failed 2/1", "spawned 1/1"}));
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(player()->object().position(), pl::Vec3(0.0f)) << "the new player starts at the spawn point";
  EXPECT_FALSE(player()->isMoving);
}

struct Tempo {
  float bpm, subdivisions, cycle, maxSpeed, speed;
};

struct SpeedFromTempo : Run, ::testing::WithParamInterface<Tempo> {};

TEST_P(SpeedFromTempo, FollowsTheTempoFieldsUnderTheCap) {
  const Tempo t = GetParam();
  auto* proto = engine.loadTemplate("templates/Player.json")->getComponent<game::PlayerController>();
  proto->bpm = t.bpm;
  proto->optimalCycleLength = t.cycle;
  proto->maxSpeed = t.maxSpeed;
  game::PlayerController* p = waitingPlayer();
  first<game::SetPlayerBeatSubdivisions>()->beatSubdivisionTarget = t.subdivisions;
  pressKey(pl::Key::Space);
  step(3);
  EXPECT_FLOAT_EQ(p->speed, t.speed);
  EXPECT_FLOAT_EQ(p->bpmSubdivisions, t.subdivisions) << "SetPlayerBeatSubdivisions follows the current player";
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedFromTempo,
                         ::testing::Values(Tempo{140, 1, 5.5f, 50, 77.0f / 6.0f},
                                           Tempo{140, 2, 5.5f, 50, 77.0f / 12.0f}, Tempo{140, 1, 5.5f, 10, 10.0f},
                                           Tempo{140, 0, 5.5f, 50, 50.0f}, Tempo{120, 1, 2.0f, 8, 4.0f}));

struct Cue {
  int score;
  float wallDistance;
  float speedFactor;
};

struct TutorialCue : Run, ::testing::WithParamInterface<Cue> {};

TEST_P(TutorialCue, SlowsOnlyTheFirstRunInFrontOfAWall) {
  const Cue c = GetParam();
  engine.loadTemplate("templates/Player.json")->getComponent<game::PlayerController>()->tutorialDistance = 5.0f;
  game::PlayerController* p = waitingPlayer();
  pressKey(pl::Key::Space);
  score().curScore = c.score;
  wallAhead(c.wallDistance);
  step();
  EXPECT_NEAR(p->speed, 4.0f * c.speedFactor, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, TutorialCue,
                         ::testing::Values(Cue{0, 3.0f, 0.3f}, Cue{0, 1.55f, 0.01f}, Cue{0, 1.0f, 0.01f},
                                           Cue{0, 5.0f, 0.7f}, Cue{0, 6.0f, 1.0f}, Cue{1, 3.0f, 1.0f},
                                           Cue{-1, 3.0f, 1.0f}, Cue{2, 3.0f, 1.0f}));

TEST_F(Run, TutorialSpriteFlashesRedNearAWallAndFadesOnceTheScoreIsTwo) {
  game::PlayerController* p = waitingPlayer();
  pl::Color& tint = p->tutorialSprite->color;
  step(30);
  EXPECT_NEAR(tint.r + tint.g + tint.b, 3.0f, 1e-3f) << "white while waiting";
  pressKey(pl::Key::Space);
  score().curScore = 1;
  wallAhead(4.5f);
  step(20);
  EXPECT_NEAR(tint.r, 1.0f, 1e-3f);
  EXPECT_LT(tint.g, 0.01f) << "red in front of a near wall";
  score().curScore = 2;
  wallAhead(30.0f);
  step(40);
  EXPECT_LT(tint.a, 0.01f) << "with a score of two the cue fades to transparent red";
}

TEST_F(Run, ATurnRequestDuringATurnIsDropped) {
  game::PlayerController* p = waitingPlayer();
  pressKey(pl::Key::Space);
  pressKey(pl::Key::Space);  // turn 1
  step(2);
  EXPECT_TRUE(p->isTurning);
  pressKey(pl::Key::Space);  // dropped
  click({10, 10});           // dropped too: a click turns only when no turn is in progress
  step(30);
  EXPECT_FALSE(p->isTurning);
  const pl::Vec2 f = p->facing();
  EXPECT_NEAR(f.x, 0.0f, 1e-4f);
  EXPECT_NEAR(f.y, -1.0f, 1e-4f) << "one clockwise quarter turn: facing (1, 0) became (0, -1)";
  click({10, 10});
  step(30);
  EXPECT_NEAR(p->facing().x, -1.0f, 1e-4f) << "a click after the turn turns again";
}

TEST_F(Run, AutoPilotStartsTheFrameAfterTheSequenceAndEscapeFailsOnce) {
  game::PlayerController* p = waitingPlayer();
  const game::KeySequence keys = p->easterEggSequence;
  ASSERT_GE(keys.size(), 2u);
  pressKey(keys[0]);
  pressKey(pl::Key::X);  // other keys neither advance nor reset
  EXPECT_EQ(p->easterEggSequenceIndex, 1);
  for (std::size_t i = 1; i < keys.size(); ++i) pressKey(keys[i]);
  EXPECT_EQ(p->easterEggSequenceIndex, static_cast<int>(keys.size()));
  EXPECT_FALSE(p->isMoving) << "the run starts on the frame after the last key";
  step();
  EXPECT_TRUE(p->isMoving);
  EXPECT_TRUE(p->isEasterEgg);
  EXPECT_EQ(recorder->events.back(), "started 1/1");

  step(10);
  pl::Ref<game::PlayerController> pilot = p;
  wallAhead(0.05f);  // touched in this very frame as well
  pressKey(pl::Key::Escape);
  EXPECT_FALSE(pilot) << "failed and destroyed";
  step(3);
  int failures = 0;
  for (const std::string& e : recorder->events) failures += e.rfind("failed", 0) == 0 ? 1 : 0;
  EXPECT_EQ(failures, 1);
}

TEST_F(Run, EscapeQuitsOnAPhoneOnly) {
  loadArena();
  step();
  pressKey(pl::Key::Escape);
  EXPECT_FALSE(engine.app().quitRequested) << "desktop";
  engine.app().isMobile = true;
  pressKey(pl::Key::Escape);
  EXPECT_TRUE(engine.app().quitRequested) << "the Back button of a phone";
}

struct Calm : Run {
  pl::Material& warp() { return *state().warpPlaneRenderer->sharedMaterial(); }
};

TEST_F(Calm, TheWarpMaterialAndCameraRelaxBeforeTheFirstRun) {
  loadArena();
  // Without the warp view, which would fit the plane to the screen at its creation.
  engine.scene().findFirst<game::WarpManager>()->setEnabled(false);
  state().warpPlaneRenderer->object().setLocalScale({3, 5, 1});
  step();
  EXPECT_EQ(warp().getTextureScale("_MainTex"), pl::Vec2(10, 10)) << "m = 4, S = m + 6";
  EXPECT_EQ(warp().getTextureOffset("_MainTex"), pl::Vec2(-4.5f, -4.5f));
  warp().setFloat("_NoiseAmount", 2.5f);
  warp().setColor("_WhiteColor", {0, 0, 0, 0});
  pl::Object& cam = state().cam->object();
  cam.setPosition({4, 0, 0});
  state().cam->orthographicSize = 14;
  step(60);
  EXPECT_NEAR(warp().getFloat("_NoiseAmount"), 1.5f, 1e-3f) << "moves by at most dt";
  EXPECT_LT(cam.position().x, 4.0f * 0.4f) << "lerps by dt";
  step(90);
  EXPECT_NEAR(warp().getFloat("_NoiseAmount"), 0.0f, 1e-5f) << "reached after 2.5 s";
  step();
  EXPECT_EQ(warp().getFloat("_NoiseAmount"), 0.0f);
  EXPECT_NEAR(state().cam->orthographicSize, 10.0f, 0.4f);
}

TEST_F(Calm, AFrameLongerThanASecondLerpsAllTheWayButMovesOnlyBySteps) {
  loadArena();
  step();
  warp().setFloat("_InversionAmount", 2.5f);
  warp().setColor("_BlackColor", {1, 1, 1, 1});
  state().cam->object().setPosition({3, -2, 0});
  step(1, 1.5f);
  EXPECT_FLOAT_EQ(warp().getFloat("_InversionAmount"), 1.0f);
  EXPECT_EQ(warp().getColor("_BlackColor"), (pl::Color{0, 0, 0, 1}));
  EXPECT_EQ(state().cam->object().position(), pl::Vec3(0.0f));
}

// Between runs the warp material goes back to calm from whatever the run left: the amounts step
// to 0 at one unit a second, the colours ease to opaque black and white, and the scales, which
// have no calm value, keep theirs.
TEST_F(Calm, AfterARunEveryCalmPropertyRelaxesAndTheScalesKeepTheirs) {
  struct Amount {
    const char* name;
    float left;  // by the run
    std::optional<float> calm;
  };
  const Amount amounts[] = {
      {"_InversionAmount", 0.6f, 0.0f},          {"_NoiseAmount", 0.8f, 0.0f},
      {"_PsychedelicAmount", 0.9f, 0.0f},        {"_NoiseScale", 3.0f, std::nullopt},
      {"_PsychedelicScale", 4.0f, std::nullopt},
  };
  struct Colour {
    const char* name;
    pl::Color left, calm;
  };
  const Colour colours[] = {
      {"_BlackColor", {1, 0.5f, 0, 0}, {0, 0, 0, 1}},
      {"_WhiteColor", {0, 0.5f, 1, 0.5f}, {1, 1, 1, 1}},
  };
  // No tutorial slow-down, which would keep a first run creeping short of the wall.
  engine.loadTemplate("templates/Player.json")->getComponent<game::PlayerController>()->tutorialDistance = 0.0f;
  waitingPlayer();
  pressKey(pl::Key::Space);
  wallAhead(1.0f);
  ASSERT_TRUE(stepUntil([&] { return !state().isPlaying; }, 300));
  for (const Amount& a : amounts) warp().setFloat(a.name, a.left);
  for (const Colour& c : colours) warp().setColor(c.name, c.left);

  step(30);
  for (const Amount& a : amounts)
    EXPECT_NEAR(warp().getFloat(a.name), a.calm ? a.left - 0.5f : a.left, 1e-4f) << a.name << " half a second later";
  const auto channels = [](const pl::Color& c) { return std::array<float, 4>{c.r, c.g, c.b, c.a}; };
  for (const Colour& c : colours) {
    const auto now = channels(warp().getColor(c.name)), left = channels(c.left), calm = channels(c.calm);
    for (std::size_t ch = 0; ch < 4; ++ch) {
      if (left[ch] == calm[ch]) continue;
      EXPECT_LT(std::abs(now[ch] - calm[ch]), std::abs(left[ch] - calm[ch])) << c.name << " eases towards calm";
      EXPECT_NE(now[ch], calm[ch]) << c.name << " eases, not jumps";
    }
  }
  step(1, 1.5f);
  for (const Amount& a : amounts) EXPECT_EQ(warp().getFloat(a.name), a.calm.value_or(a.left)) << a.name;
  for (const Colour& c : colours) EXPECT_EQ(warp().getColor(c.name), c.calm) << c.name;
}

TEST_F(Calm, NothingRelaxesDuringARun) {
  waitingPlayer();
  pressKey(pl::Key::Space);
  // The setter writes the material during a run; off, nothing else may touch the value.
  state().warpPlaneMaterialSetter->setEnabled(false);
  warp().setFloat("_NoiseAmount", 2.0f);
  step(30);
  EXPECT_EQ(warp().getFloat("_NoiseAmount"), 2.0f);
}

}  // namespace

namespace {

TEST_F(Calm, DeformationWeightsFallAtAHundredPerSecond) {
  loadArena();
  auto mesh = std::make_shared<pl::Mesh>();
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->indices = {0, 1, 2};
  for (int i = 0; i < 8; ++i)
    mesh->blendShapes.push_back({std::to_string(i), std::vector<pl::Vec3>(3, pl::Vec3(0.1f)), {}});
  pl::SkinnedMeshRenderer& plane = *state().warpPlaneRenderer;
  plane.setMesh(mesh);
  step();
  for (int i = 0; i < 8; ++i) plane.setBlendShapeWeight(i, 100);
  step(30);
  EXPECT_NEAR(plane.getBlendShapeWeight(0), 50, 1e-3f);
  EXPECT_NEAR(plane.getBlendShapeWeight(6), 50, 1e-3f);
  EXPECT_EQ(plane.getBlendShapeWeight(7), 100) << "only targets 0 to 6 belong to the warp";
  step(31);
  EXPECT_EQ(plane.getBlendShapeWeight(3), 0.0f) << "100 reaches 0 after a second of rest";
}

TEST_F(Calm, TheWarpSetterWritesItsFieldsOnlyDuringARun) {
  waitingPlayer();
  auto& setter = *state().warpPlaneMaterialSetter;
  setter.UpdateMaterial();
  ASSERT_EQ(setter.materialTarget(), state().warpPlaneRenderer->sharedMaterial().get());
  setter.targetInversionAmount = 0.7f;
  setter.targetWhiteColor = {1, 0, 0, 1};
  setter.scaleFactor = 2;
  step();
  EXPECT_EQ(warp().getFloat("_InversionAmount"), 0.0f) << "off between runs";
  pressKey(pl::Key::Space);
  step();
  EXPECT_EQ(warp().getFloat("_InversionAmount"), 0.7f);
  EXPECT_EQ(warp().getColor("_WhiteColor"), (pl::Color{1, 0, 0, 1}));
  // The warp view fits the plane to the screen: s = its mean x, y scale + 4, T = s + 2 x scaleFactor.
  const pl::Vec3 scale = state().warpPlaneRenderer->object().localScale();
  const float t = (scale.x + scale.y) / 2 + 4 + 2 * 2;
  EXPECT_EQ(warp().getTextureScale("_MainTex"), pl::Vec2(t, t));
  EXPECT_EQ(warp().getTextureOffset("_MainTex"), pl::Vec2(-(t - 1) / 2, -(t - 1) / 2));
}

}  // namespace
