// Each level played end to end, headless.
#include "ArenaFixture.h"

#include "engine/core/InputScript.h"
#include "run/ScoreManager.h"

using namespace gametest;

namespace {

struct Level : GameFixture, ::testing::WithParamInterface<const char*> {};

// The auto-pilot key sequence of the player template.
void enterAutoPilot(GameFixture& f) {
  for (pl::Key k : f.player()->easterEggSequence) f.pressKey(k);
}

TEST_P(Level, AutoPilotLapsForAMinuteWithoutTouchingAWallAndStoresNothing) {
  load(GetParam());
  step(40);  // past the grow-in
  game::PlayerController* p = player();
  ASSERT_NE(p, nullptr);
  enterAutoPilot(*this);
  step();
  ASSERT_TRUE(p->isMoving && p->isEasterEgg);
  pl::Ref<game::PlayerController> pilot = p;
  auto* score = first<game::ScoreManager>();
  int best = 0;
  const double start = engine.time().clock;
  while (engine.time().clock - start < 60.0) {
    step();
    ASSERT_TRUE(pilot) << "the auto-pilot touched a wall after " << engine.time().clock - start << " s at "
                       << "score " << score->curScore;
    best = std::max(best, score->curScore);
  }
  EXPECT_GE(best, 3) << "laps counted on the tab";
  pressKey(pl::Key::Escape);
  step();
  EXPECT_FALSE(pilot) << "Escape ends the auto-pilot run";
  EXPECT_TRUE(engine.prefs().values().empty()) << "an auto-pilot run is never stored";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, Level,
                         ::testing::Values("SquareScene", "TriangleScene", "PentagonScene", "HexagonScene"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

namespace {

// A person's play of the Square level, recorded as an input script for the runner's --input:
// one run forwards that scores a lap and then runs into a wall, and one that turns round at once,
// laps backwards and runs into a wall at -1.
TEST_F(GameFixture, TheRecordedSquarePlayShowsBothStoredScores) {
  const pl::InputScript script =
      pl::InputScript::load(std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/SquareDemo.input.json");
  load("SquareScene");
  auto* score = first<game::ScoreManager>();
  std::vector<int> scores;  // every change of the score
  auto* recorder = engine.scene().createObject("Recorder")->addComponent<EventRecorder>();
  int last = 0;
  while (engine.time().frame < 3010) {
    script.feed(engine.time().frame + 1, engine.input());
    step();
    if (score->curScore != last) scores.push_back(last = score->curScore);
  }
  EXPECT_EQ(scores, (std::vector<int>{1, 0, -1, 0})) << "a lap each way, each run ended by a wall";
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"spawned 1/1", "started 1/1", "failed 2/1", "spawned 1/1",
                                                        "started 1/1", "failed 2/1", "spawned 1/1"}));
  EXPECT_EQ(engine.prefs().getInt("HighestScoreSquareScene"), 1);
  EXPECT_EQ(engine.prefs().getInt("LowestScoreSquareScene"), -1);
}

}  // namespace
