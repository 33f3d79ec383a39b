// Recorded plays of each level, replayed: the auto-pilot lapping for a minute until Escape, and a
// person's taps that turn too early or too late and run into walls. What each play leaves behind
// (every run's end, the labels, the stored scores, the last player's pose) was taken from the
// levels as they were placed part by part, before their tracks were described by their shapes;
// a track that builds even slightly differently changes when and where the runs end.
#include <string>
#include <vector>

#include "ArenaFixture.h"
#include "engine/core/InputScript.h"
#include "engine/render/TextRenderer.h"
#include "run/ScoreManager.h"

using namespace gametest;

namespace {

struct Play {
  const char* level;
  const char* script;  // in tests/game/data/plays/
  int frames;
  std::vector<std::pair<int, int>> ends;  // each run's last frame and score
  const char* best;
  const char* last;
  pl::Vec2 player;  // the live player's position at the end
};

std::ostream& operator<<(std::ostream& os, const Play& p) { return os << p.level << " " << p.script; }

struct Replay : GameFixture, ::testing::WithParamInterface<Play> {
  std::string label(const std::string& path) const {
    return engine.scene().find(path)->getComponent<pl::TextRenderer>()->text;
  }
};

TEST_P(Replay, EndsEveryRunWhereTheRecordingDid) {
  const Play& play = GetParam();
  const pl::InputScript script =
      pl::InputScript::load(std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/plays/" + play.script);
  load(play.level);
  auto* score = first<game::ScoreManager>();
  auto* recorder = engine.scene().createObject("Recorder")->addComponent<EventRecorder>();
  std::vector<std::pair<int, int>> ends;
  int lastScore = 0;
  std::size_t seen = 0;
  while (engine.time().frame < static_cast<std::uint64_t>(play.frames)) {
    script.feed(engine.time().frame + 1, engine.input());
    step();
    for (; seen < recorder->events.size(); ++seen)
      if (recorder->events[seen].rfind("failed", 0) == 0) ends.emplace_back(engine.time().frame, lastScore);
    lastScore = score->curScore;
  }
  EXPECT_EQ(ends, play.ends);
  EXPECT_EQ(label("Level/Labels/Best"), play.best);
  EXPECT_EQ(label("Level/Labels/Last"), play.last);
  ASSERT_NE(player(), nullptr);
  EXPECT_NEAR(player()->object().position().x, play.player.x, 1e-3f);
  EXPECT_NEAR(player()->object().position().y, play.player.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Replay,
    ::testing::Values(
        Play{"SquareScene", "AutoPilot.input.json", 3700, {{3600, 3}}, "0", "3", {0.0f, 4.0f}},
        Play{"SquareScene", "Taps.input.json", 2000, {{586, 0}}, "0", "0", {3.8413f, -1.1454f}},
        Play{"TriangleScene", "AutoPilot.input.json", 3700, {{3600, 8}}, "0", "8", {1.6887f, 0.975f}},
        Play{"TriangleScene", "Taps.input.json", 2000, {{718, 0}}, "0", "0", {-0.2323f, -1.7655f}},
        Play{"PentagonScene", "AutoPilot.input.json", 3700, {{3600, 7}}, "0", "7", {1.9985f, 2.2507f}},
        Play{"PentagonScene", "Taps.input.json", 2000, {{985, 1}, {1534, 0}, {1840, 0}}, "1", "0", {3.7225f, 0.9981f}},
        Play{"HexagonScene", "AutoPilot.input.json", 3700, {{3600, 8}}, "0", "8", {2.05f, 3.5507f}},
        Play{"HexagonScene", "Taps.input.json", 2000, {{843, 0}, {1712, 0}}, "0", "0", {-1.7278f, -5.0646f}}),
    [](const auto& info) {
      return std::string(info.param.level) + (std::string(info.param.script).find("Auto") == 0 ? "AutoPilot" : "Taps");
    });

}  // namespace
