// The run's cues: danger bars, the beat pulse, player clones and material colours.
#include <algorithm>
#include <cmath>

#include "ArenaFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "run/BeatPump.h"
#include "run/DangerIndicators.h"
#include "run/MaterialColorManager.h"
#include "run/PlayerClones.h"

using namespace gametest;
using game::DangerIndicatorManager;

namespace {

struct Facing {
  float x, y, angle;  // player position and facing, degrees from +x
  float right, left, up, down;
};

struct DangerLevels : ::testing::TestWithParam<Facing> {};

TEST_P(DangerLevels, RiseFromBeginToEndWhileFacingAnEdge) {
  const Facing c = GetParam();
  DangerIndicatorManager m;  // defaults: 5 to 10
  const float a = glm::radians(c.angle);
  const auto l = m.Measure({c.x, c.y}, {std::cos(a), std::sin(a)}, {1, 0}, {0, 1});
  EXPECT_NEAR(l.right, c.right, 1e-5f);
  EXPECT_NEAR(l.left, c.left, 1e-5f);
  EXPECT_NEAR(l.up, c.up, 1e-5f);
  EXPECT_NEAR(l.down, c.down, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, DangerLevels,
                         ::testing::Values(Facing{7.5f, 0, 0, 0.5f, 0, 0, 0}, Facing{10, 0, 0, 1, 0, 0, 0},
                                           Facing{12, 0, 0, 1, 0, 0, 0}, Facing{5, 0, 0, 0, 0, 0, 0},
                                           Facing{7.5f, 0, 180, 0, 0, 0, 0},          // facing away
                                           Facing{7.5f, 7.5f, 45, 0.5f, 0, 0.5f, 0},  // cos 45 > 0.5
                                           Facing{7.5f, 0, 60.0001f, 0, 0, 0, 0},     // dot 0.5 is not enough
                                           Facing{-8, -6, 225, 0, 0.6f, 0, 0.2f}));

TEST(DangerLevelsCamera, TheEdgesTurnWithTheCamera) {
  DangerIndicatorManager m;
  // A camera turned a quarter clockwise: its right is the world's -y, its up the world's +x.
  const auto l = m.Measure({7.5f, 0}, {0, -1}, {0, -1}, {1, 0});
  EXPECT_NEAR(l.right, 0.5f, 1e-6f) << "facing the camera's right edge; the distance stays world x";
  EXPECT_EQ(l.up, 0.0f);
  const auto l2 = m.Measure({7.5f, 0}, {1, 0}, {0, -1}, {1, 0});
  EXPECT_EQ(l2.right, 0.0f) << "facing world +x is facing the camera's up edge";
  EXPECT_EQ(l2.up, 0.0f) << "whose distance is world y, here 0";
}

struct Cues : ArenaFixture {
  game::DangerIndicator& bar(const char* name) {
    return *engine.scene().find(std::string("Level/UI/") + name)->getComponent<game::DangerIndicator>();
  }
};

TEST_F(Cues, WithoutAPlayerEveryBarIsCalm) {
  loadArena();
  step(2);
  auto& right = bar("DangerRight");
  right.dangerLevel = 1;
  engine.scene().destroy(&player()->object());
  step();
  for (const char* name : {"DangerUp", "DangerDown", "DangerLeft", "DangerRight"})
    EXPECT_EQ(bar(name).dangerLevel, 0.0f) << name;
}

TEST_F(Cues, TheManagerFollowsThePlayerAndTheBarFlashesFaster) {
  game::PlayerController* p = waitingPlayer();
  p->object().setPosition({7.5f, 0, 0});
  step();
  auto& right = bar("DangerRight");
  EXPECT_NEAR(right.dangerLevel, 0.5f, 1e-5f) << "the arena keeps the default 5 to 10";
  right.flashPhase = 0.9f;
  auto* manager = first<DangerIndicatorManager>();
  manager->setEnabled(false);
  right.dangerLevel = 0;
  step(7);  // 0.1167 s at one flash per second
  EXPECT_NEAR(right.flashPhase, 0.9f + 7 * kDt - 1, 1e-4f) << "wrapped into [0, 1)";
  EXPECT_EQ(right.canvasGroup->alpha, 0.0f) << "at danger 0 the alpha target is 0";
  EXPECT_NEAR(right.rectTransform->sizeDelta.x, right.minEdgeSize, 1e-3f);
  right.dangerLevel = 1;
  right.flashPhase = 0;
  step(3);
  EXPECT_NEAR(right.flashPhase, 0.5f, 1e-4f) << "ten flashes per second";
  const float width = right.rectTransform->sizeDelta.x;
  EXPECT_NEAR(width, right.minEdgeSize + right.sizeChangeSpeed * 3 * kDt, 1e-2f) << "grows at its size speed";
  EXPECT_GT(right.canvasGroup->alpha, 0.0f);
}

struct Beat {
  float bpm, offset, time, phase;
};

struct BeatPhase : ::testing::TestWithParam<Beat> {};

TEST_P(BeatPhase, RestartsWithTheRun) {
  const Beat b = GetParam();
  game::BeatPump pump;
  pump.bpm = b.bpm;
  pump.bps = b.bpm / 60.0f;
  pump.offset = b.offset;
  pump.startTime = 3.0f;
  EXPECT_NEAR(pump.PhaseAt(3.0f + b.time), b.phase, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, BeatPhase,
                         ::testing::Values(Beat{120, 0, 0.25f, 0.5f}, Beat{120, 0, 0.5f, 0}, Beat{120, 0.1f, 0, 0.2f},
                                           Beat{140, 0, 0, 0}, Beat{60, 0, 2.75f, 0.75f}));

TEST_F(Cues, ThePulseAddsAFixedShareOfTheCurvePerFrameOnlyDuringARun) {
  waitingPlayer();
  auto* pump = first<game::BeatPump>();
  pump->beatCurve = pl::Curve::constant(1.0f);
  pump->strength = 0.5f;
  auto& cam = *pump->cam;
  const float before = cam.orthographicSize;
  struct Case {
    float fade, perFrame;
  };
  pressKey(pl::Key::Space);
  ASSERT_TRUE(pump->gameStarted);
  for (const Case c : {Case{0, 0}, Case{0.2f, 0.1f}, Case{3, 0.5f}}) {
    pump->fade = c.fade;
    const float z = cam.orthographicSize;
    step();
    EXPECT_NEAR(cam.orthographicSize - z, c.perFrame, 1e-5f) << "fade " << c.fade;
  }
  EXPECT_GT(cam.orthographicSize, before);
  pump->PlayerFailed();
  const float z = cam.orthographicSize;
  step();
  EXPECT_EQ(cam.orthographicSize, z) << "no pulse outside a run (and the game state relaxes only after a failure)";
}

TEST_F(Cues, AClonePlaysThePlayerInItsContainersFrameAndBurstsAtTheFailure) {
  loadArena();
  pl::Object* container = engine.scene().createObject("Container");
  container->setRotation(pl::eulerDegrees({0, 0, 90}));
  container->setPosition({1, 0, 0});
  auto* holder = container->addComponent<game::PlayerCloneContainer>();
  holder->playerCloneTemplate = engine.loadTemplate("templates/PlayerClone.json");
  step(2);  // the player's creation step raises PlayerSpawned: the clone is made
  ASSERT_EQ(container->children().size(), 1u);
  pl::Object& clone = *container->children().front();
  step(40);
  game::PlayerController* p = player();
  p->object().setPosition({2, 0.5f, 0});
  p->object().setRotation(pl::eulerDegrees({0, 0, -30}));
  step();
  const pl::Vec3 at = clone.position();
  EXPECT_NEAR(at.x, 1 - 0.5f, 1e-4f);
  EXPECT_NEAR(at.y, 2, 1e-4f) << "the player's position turned a quarter about the container's origin";
  EXPECT_NEAR(pl::toEulerDegrees(clone.rotation()).z, 60, 1e-3f);

  pressKey(pl::Key::Space);
  score().curScore = 5;  // no tutorial slow-down
  wall().setPosition(p->object().position() + p->object().right() * 1.0f);
  wall().setRotation(p->object().rotation());
  pl::Ref<pl::Object> cloneRef = &clone;
  ASSERT_TRUE(stepUntil([&] { return !cloneRef; }, 120)) << "the clone is destroyed with its player's failure";
  ASSERT_EQ(container->children().size(), 1u) << "its burst, under the container";
  EXPECT_EQ(container->children().front()->name(), "PlayerCloneParticles");
  EXPECT_EQ(container->children().front()->localScale(), pl::Vec3(1.0f));
  step(2);
  EXPECT_EQ(container->children().size(), 2u) << "the next player's clone";
}

// A new player is drawn in the frame of the failure that spawns it, before its creation step starts
// the grow-in, and its clones are drawn once before their first update; all of them at zero size,
// so nothing flashes at the spawn point or at the containers' centres.
TEST_F(Cues, ANewPlayerAndItsClonesAppearAtZeroSize) {
  load("SquareScene");
  step(2);
  game::PlayerController* first = player();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(stepUntil([&] { return !first->isAnimating; }, 60));
  pressKey(pl::Key::Space);
  step(5);
  // As from the failing player's per-frame step: the next player is spawned (and drawn in this
  // frame), the failing one goes at the end of the frame.
  state().Failed();
  engine.scene().destroy(&first->object());
  std::vector<game::PlayerController*> players = engine.scene().findAll<game::PlayerController>();
  ASSERT_EQ(players.size(), 2u);
  game::PlayerController* next = players[0] == first ? players[1] : players[0];
  EXPECT_EQ(next->object().localScale(), pl::Vec3(0.0f)) << "the next player before its creation step";
  const auto earlier = engine.scene().findAll<game::PlayerClone>();  // the first player's, kept here
  step();  // its creation step raises PlayerSpawned: the clones are made and drawn
  std::vector<game::PlayerClone*> clones;
  for (game::PlayerClone* c : engine.scene().findAll<game::PlayerClone>())
    if (std::find(earlier.begin(), earlier.end(), c) == earlier.end()) clones.push_back(c);
  ASSERT_EQ(clones.size(), 3u) << "one per container";
  for (const game::PlayerClone* c : clones)
    EXPECT_EQ(c->object().localScale(), pl::Vec3(0.0f)) << c->object().parent()->name() << " before its first update";
  step(10);
  for (const game::PlayerClone* c : clones) {
    EXPECT_EQ(c->player.get(), next);
    // The grow-in routine resumes after the updates, so a clone is a frame behind.
    EXPECT_NEAR(c->object().localScale().x, next->object().localScale().x, 0.04f) << "then they grow with the player";
    EXPECT_GT(c->object().localScale().x, 0.2f);
  }
}

TEST_F(Cues, MaterialColourIsWrittenEveryFrame) {
  load("SquareScene");
  auto* colour = first<game::MaterialColorManager>();
  step();
  EXPECT_EQ(colour->targetMaterial->color(), colour->targetColor);
  colour->targetColor = {0.5f, 0.25f, 1, 1};
  step();
  EXPECT_EQ(colour->targetMaterial->color(), (pl::Color{0.5f, 0.25f, 1, 1}));
  colour->targetMaterial = {};
  step();  // without a material it does nothing
}

}  // namespace
