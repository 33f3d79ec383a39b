// Each level played end to end, headless.
#include "GameFixture.h"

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
