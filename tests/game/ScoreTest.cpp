// Laps and scores: the checkpoint ring's shared count, what a run's end stores in the
// preferences, and what goes to the web game portals.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "ArenaFixture.h"
#include "engine/core/DataError.h"
#include "engine/physics2d/Collider2D.h"
#include "run/PortalCalls.h"
#include "run/ProgressCheckTrigger.h"

using namespace gametest;
using game::ProgressCheckTrigger;

namespace {

// Stands in for the portal service components; records the calls the score keeper makes.
class PortalRecorder : public pl::Component, public game::INewgroundsScores, public game::IKongregateStats {
  PL_COMPONENT(PortalRecorder)
 public:
  std::vector<std::string> calls;
  static void describe(pl::Describe<PortalRecorder>&) {}
  void SubmitScore(int board, int score) override {
    calls.push_back("score " + std::to_string(board) + " " + std::to_string(score));
  }
  void UnlockMedal(int medal) override { calls.push_back("medal " + std::to_string(medal)); }
  void SubmitStat(const std::string& stat, int value) override { calls.push_back(stat + " " + std::to_string(value)); }
};

// A ring F (finish line), A, B, C and back to F, all facing +x.
struct Ring : ArenaFixture {
  std::vector<ProgressCheckTrigger*> cps;  // F, A, B, C

  void SetUp() override {
    loadArena();
    for (const char* name : {"F", "A", "B", "C"}) {
      auto* cp = engine.scene().createObject(name)->addComponent<ProgressCheckTrigger>();
      cp->forwardDirection = {1, 0};
      cps.push_back(cp);
    }
    cps[0]->isFinishLine = true;
    for (std::size_t i = 0; i < 4; ++i) {
      cps[i]->next = cps[(i + 1) % 4];
      cps[i]->prev = cps[(i + 3) % 4];
    }
    step();
    cps[0]->PlayerFailed();  // the shared count is class-wide: start every case from a reset ring
  }
  ProgressCheckTrigger* at(char name) { return cps[std::string("FABC").find(name)]; }
};

// Two engines in one process: each has its own shared count, which a checkpoint of the other
// never moves.
TEST(LapCount, BelongsToItsEngine) {
  pl::Engine a, b;
  auto* inA = a.scene().createObject("F")->addComponent<ProgressCheckTrigger>();
  auto* inB = b.scene().createObject("F")->addComponent<ProgressCheckTrigger>();
  const auto countOf = [](pl::Engine& e) {
    pl::Engine::Scope bound(e);
    return std::make_pair(ProgressCheckTrigger::cycleAccum(), ProgressCheckTrigger::cycleAccumDirection());
  };
  EXPECT_EQ(countOf(a), std::make_pair(1, true)) << "each engine starts from 1, forward";
  inA->AddPoint(false);
  {
    pl::Engine::Scope bound(a);
    ProgressCheckTrigger::cycleAccum() = 5;
  }
  EXPECT_EQ(countOf(a), std::make_pair(5, false));
  EXPECT_EQ(countOf(b), std::make_pair(1, true));
  inB->AddPoint(false);
  inB->PlayerFailed();
  EXPECT_EQ(countOf(a), std::make_pair(5, false)) << "B's checkpoint leaves A's count alone";
}

struct Pass {
  char checkpoint;
  int count;  // the shared count after the pass
  int score;  // the score after the pass
};

void travel(Ring& ring, pl::Vec2 direction, const std::vector<Pass>& passes) {
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const Pass& p = passes[i];
    ring.at(p.checkpoint)->Triggered(direction);
    EXPECT_EQ(ProgressCheckTrigger::cycleAccum(), p.count) << "pass " << i << " at " << p.checkpoint;
    EXPECT_EQ(ring.score().curScore, p.score) << "pass " << i << " at " << p.checkpoint;
  }
}

TEST_F(Ring, ForwardLapsScoreAtTheFinishLineOnceTheCountIsReached) {
  travel(*this, {1, 0},
         {{'A', 1, 0},
          {'B', 2, 0},
          {'C', 3, 0},
          {'F', 4, 0},
          {'A', 5, 0},
          {'B', 6, 0},
          {'C', 7, 0},
          {'F', 1, 1},
          {'A', 2, 1},
          {'B', 3, 1},
          {'C', 4, 1},
          {'F', 1, 2}});
  EXPECT_TRUE(score().showTopTab);
}

TEST_F(Ring, BackwardLapsScoreMinusOne) {
  travel(*this, {-1, 0},
         {{'C', 1, 0},
          {'B', 1, 0},
          {'A', 2, 0},
          {'F', 3, 0},
          {'C', 4, 0},
          {'B', 5, 0},
          {'A', 6, 0},
          {'F', 1, -1},
          {'C', 2, -1},
          {'B', 3, -1},
          {'A', 4, -1},
          {'F', 1, -2}});
}

TEST_F(Ring, RepeatedContactChangesNothingAndAFailureResetsTheRing) {
  travel(*this, {1, 0}, {{'A', 1, 0}, {'B', 2, 0}, {'B', 2, 0}, {'B', 2, 0}});
  EXPECT_TRUE(at('B')->isCurrentActiveTrigger);
  EXPECT_FALSE(at('A')->isCurrentActiveTrigger);
  at('B')->Triggered({-1, 0});
  EXPECT_FALSE(ProgressCheckTrigger::cycleAccumDirection()) << "turning round on the active checkpoint";
  EXPECT_EQ(ProgressCheckTrigger::cycleAccum(), 1);
  at('B')->Triggered({0.3f, 0.95f});  // neither forwards nor backwards within 25.8 degrees
  EXPECT_FALSE(ProgressCheckTrigger::cycleAccumDirection());
  for (ProgressCheckTrigger* cp : cps) cp->PlayerFailed();
  EXPECT_EQ(ProgressCheckTrigger::cycleAccum(), 1);
  EXPECT_TRUE(ProgressCheckTrigger::cycleAccumDirection());
  EXPECT_FALSE(at('B')->isCurrentActiveTrigger);
}

TEST_F(Ring, AContactThatMatchesNoNeighbourRestartsTheCount) {
  travel(*this, {1, 0}, {{'A', 1, 0}, {'B', 2, 0}, {'C', 3, 0}, {'A', 1, 0}});
  EXPECT_TRUE(at('C')->isCurrentActiveTrigger) << "the previously active checkpoint stays active as well";
}

TEST_F(Ring, TheForwardDirectionIsTurnedIntoTheWorldAtCreation) {
  pl::Object* o = engine.scene().createObject("Rotated");
  o->setRotation(pl::eulerDegrees({0, 0, 90}));
  o->setLocalScale({3, 0.5f, 1});
  auto* cp = o->addComponent<ProgressCheckTrigger>();
  cp->forwardDirection = {1, 0};
  step();
  EXPECT_NEAR(cp->forwardDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(cp->forwardDirection.y, 1.0f, 1e-6f) << "rotated, not scaled";
}

// Runs end through a real failure: the wall is put right in front of a moving player. The
// preferences live in a store file, as in the game.
struct Storage : ArenaFixture {
  PortalRecorder* portal = nullptr;

  static std::string storeFile() {
    return (std::filesystem::path(::testing::TempDir()) / ("polyloop-scores-" + std::to_string(::getpid()) + ".json"))
        .string();
  }
  // A store left by an earlier crashed run must not seed this one.
  static std::string freshStoreFile() {
    std::filesystem::remove(storeFile());
    return storeFile();
  }
  Storage() : ArenaFixture(freshStoreFile()) {}
  void TearDown() override { std::filesystem::remove(storeFile()); }

  void playLevel(const std::string& scene, bool withPortal) {
    if (scene == "Arena") loadArena();
    else load(scene);
    // No tutorial slow-down, which would keep a first run short of the wall.
    state().playerTemplate->getComponent<game::PlayerController>()->tutorialDistance = 0.0f;
    if (!engine.scene().find("Wall")) {  // the levels' own walls are farther off
      pl::Object* wall = engine.scene().createObject("Wall");
      wall->setPosition({100, 0, 0});
      wall->addComponent<pl::BoxCollider2D>()->size = {1, 40};
    }
    if (withPortal) portal = engine.scene().createObject("Portal")->addComponent<PortalRecorder>();
    step(2);
    stepUntil([&] { return player() && !player()->isAnimating; });
  }
  // Starts a run, gives it `score` and fails it against a wall.
  void runEndingAt(int score) {
    pressKey(pl::Key::Space);
    this->score().curScore = score;
    pl::Object& p = player()->object();
    wall().setPosition(p.position() + p.right() * 1.0f);
    wall().setRotation(p.rotation());
    pl::Ref<game::PlayerController> runner = player();
    stepUntil([&] { return !runner; }, 120);
    ASSERT_FALSE(runner) << "the run ended at the wall";
    step(2);
    stepUntil([&] { return player() && !player()->isAnimating; });
  }
  int pref(const std::string& key) const { return engine.prefs().getInt(key); }
  // A world label's text, read through its reflected field.
  std::string label(const char* name) const {
    const pl::Component* c = engine.scene().find(std::string("Level/Labels/") + name)->getComponent("TextRenderer");
    return c->typeInfo().findField("text")->write(c->reflectedSelf()).get<std::string>();
  }
  bool has(const std::string& key) const { return engine.prefs().hasKey(key); }
};

TEST_F(Storage, ARunEndingAtZeroStoresNothing) {
  playLevel("Arena", false);
  runEndingAt(0);
  EXPECT_TRUE(engine.prefs().values().empty());
  EXPECT_EQ(label("Last"), "0");
  EXPECT_EQ(score().curScore, 0);
  EXPECT_FALSE(score().showTopTab);
}

TEST_F(Storage, BestAndLowestAreKeptPerLevel) {
  playLevel("Arena", false);
  runEndingAt(-2);
  EXPECT_EQ(pref("LowestScoreArena"), -2) << "a first negative run";
  EXPECT_FALSE(has("HighestScoreArena"));
  runEndingAt(3);
  EXPECT_EQ(pref("HighestScoreArena"), 3);
  EXPECT_EQ(score().lastBestScore, 3);
  runEndingAt(1);
  EXPECT_EQ(pref("HighestScoreArena"), 3) << "a lower score leaves the best";
  EXPECT_EQ(pref("LowestScoreArena"), -2);
  runEndingAt(-5);
  EXPECT_EQ(pref("LowestScoreArena"), -5);
}

// What a run's end stores is on disk at once: a store read afresh from the file after each run
// holds it, while the game still runs.
TEST_F(Storage, EachRunsBestAndLowestAreFlushedToTheStoreFile) {
  struct Step {
    int score;
    std::map<std::string, int> onDisk;
  };
  const Step steps[] = {
      {3, {{"HighestScoreArena", 3}}},
      {-2, {{"HighestScoreArena", 3}, {"LowestScoreArena", -2}}},
      {5, {{"HighestScoreArena", 5}, {"LowestScoreArena", -2}}},
      {1, {{"HighestScoreArena", 5}, {"LowestScoreArena", -2}}},
  };
  playLevel("Arena", false);
  for (const Step& s : steps) {
    runEndingAt(s.score);
    EXPECT_EQ(pl::Preferences(storeFile()).values(), s.onDisk) << "after a run ending at " << s.score;
  }
}

TEST_F(Storage, TheBestScoreIsReadBackWhenTheLevelLoadsAndANewBestShowsAtOnce) {
  engine.prefs().setInt("HighestScoreArena", 7);
  playLevel("Arena", false);
  EXPECT_EQ(score().lastBestScore, 7);
  EXPECT_EQ(label("Best"), "7");
  pressKey(pl::Key::Space);
  score().AddPoints(7);
  step();
  EXPECT_EQ(label("Best"), "7");
  score().AddPoints(1);
  step();
  EXPECT_EQ(label("Best"), "8") << "a new best is shown while the run goes on";
  runEndingAt(-3);
  EXPECT_EQ(label("Last"), "-3");
  EXPECT_EQ(label("Best"), "7") << "the stored best, as the run did not keep its points";
}

TEST_F(Storage, AnAutoPilotRunIsShownButNeverStoredNorSubmitted) {
  playLevel("SquareScene", true);
  for (pl::Key k : player()->easterEggSequence) pressKey(k);
  step();
  ASSERT_TRUE(player()->isEasterEgg);
  score().AddPoints(30);
  EXPECT_TRUE(score().showTopTab) << "its points show on the tab";
  step();
  EXPECT_EQ(label("Best"), "0") << "the best label does not follow an auto-pilot run";
  pl::Ref<game::PlayerController> pilot = player();
  pressKey(pl::Key::Escape);
  EXPECT_FALSE(pilot);
  EXPECT_TRUE(engine.prefs().values().empty());
  EXPECT_TRUE(portal->calls.empty());
  EXPECT_EQ(score().curScore, 0);
  EXPECT_EQ(label("Last"), "30");
}

struct Submission {
  const char* scene;
  int score;
  std::vector<std::string> calls;
};

struct PortalCalls : Storage, ::testing::WithParamInterface<Submission> {};

TEST_P(PortalCalls, FollowTheLevelTableAndTheMedalThreshold) {
  const Submission s = GetParam();
  playLevel(s.scene, true);
  runEndingAt(s.score);
  EXPECT_EQ(portal->calls, s.calls);
}

// Ids from assets/settings/Portal.json.
INSTANTIATE_TEST_SUITE_P(
    Table, PortalCalls,
    ::testing::Values(Submission{"SquareScene", 24, {"score 10101 24", "SquareHiscore 24"}},
                      Submission{"SquareScene", 25, {"score 10101 25", "medal 20101", "SquareHiscore 25"}},
                      Submission{"HexagonScene", -2, {"score 10103 -2", "medal 20100", "HexagonHiscore -2"}},
                      Submission{"PentagonScene", 0, {"score 10104 0", "PentagonHiscore 0"}},
                      Submission{"Arena", -1, {"medal 20100"}}, Submission{"Arena", 30, {}}));

TEST(PortalSettingsFile, ErrorsNameTheFileLineAndField) {
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/portal.json";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(
        "{\n  \"levels\": { \"SquareScene\": { \"scoreboard\": \"x\", \"medal\": 1 } },\n  \"negativeScoreMedal\": 3\n}\n",
        f);
    std::fclose(f);
  }
  try {
    game::PortalSettings::loadAsset(file);
    FAIL() << "a bad id is an error";
  } catch (const pl::DataError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(file + ":2:"), std::string::npos) << what;
    EXPECT_NE(what.find("scoreboard"), std::string::npos) << what;
  }
}

}  // namespace
