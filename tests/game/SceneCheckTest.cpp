// The scene checks on files that each hold mistakes of one kind: every finding with its line
// and nothing else. The shipped scenes and templates give none (tests/apps runs the runner's
// --check over the asset folder).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "GameFixture.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"

using namespace gametest;

namespace {

struct Expected {
  int line;
  std::string object;  // the object's path, empty for the file
  std::string says;    // a piece of the message
};

struct CheckCase {
  const char* file;  // in tests/data/check/
  bool isScene;
  std::vector<Expected> findings;  // in line order
};

std::string fixture(const std::string& name) { return std::string(POLYLOOP_TEST_DATA_DIR) + "/check/" + name; }

std::vector<pl::CheckFinding> checkFile(pl::Engine& engine, const CheckCase& c) {
  if (!c.isScene) {
    const pl::TemplateTree tree = pl::loadTemplateFile(engine, fixture(c.file), c.file);
    return pl::checkTrees(engine.templateStore(), {tree.root}, c.file, false);
  }
  pl::loadSceneFile(engine, engine.scene(), fixture(c.file), c.file);
  const std::vector<pl::Object*> roots = engine.scene().roots();
  return pl::checkTrees(engine.scene(), {roots.begin(), roots.end()}, c.file, true);
}

struct SceneCheckTable : GameFixture, ::testing::WithParamInterface<CheckCase> {};

TEST_P(SceneCheckTable, FindsEachMistakeAtItsLineAndNothingElse) {
  const CheckCase& c = GetParam();
  const std::vector<pl::CheckFinding> found = checkFile(engine, c);
  std::string all;
  for (const pl::CheckFinding& f : found) all += f.text() + "\n";
  ASSERT_EQ(found.size(), c.findings.size()) << all;
  for (std::size_t i = 0; i < found.size(); ++i) {
    ASSERT_TRUE(found[i].at.known()) << all;
    EXPECT_EQ(*found[i].at.file, c.file) << all;
    EXPECT_EQ(found[i].at.line, c.findings[i].line) << all;
    EXPECT_EQ(found[i].object, c.findings[i].object) << all;
    EXPECT_NE(found[i].message.find(c.findings[i].says), std::string::npos) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SceneCheckTable,
    ::testing::Values(
        // A collider missing, a solid one, a direction of length 2 and one of length 0.
        CheckCase{"Checkpoints.json",
                  true,
                  {{10, "Ring/B", "has no collider"},
                   {14, "Ring/C", "collider is solid"},
                   {15, "Ring/C", "has the length 2.00"},
                   {20, "Ring/D", "is (0, 0)"}}},
        // Rings: a lap count above the ring's size, no finish line, two, and a ring that does not
        // close (L's next is itself).
        CheckCase{"BrokenRings.json",
                  true,
                  {{5, "Short/F", "is 4 but the ring has 2 checkpoints"},
                   {14, "NoFinish/P", "no finish line"},
                   {27, "TwoFinishes/Y", "another finish line ('TwoFinishes/X')"},
                   {33, "Open/K", "whose next is not this checkpoint"},
                   {37, "Open/L", "is this checkpoint itself"}}},
        // A button nothing under it lets the pointer press, a counter with no label, a label
        // outside the canvas, a beat pump with no camera, a loader of a scene the build list does
        // not have; the label inside the canvas is fine.
        CheckCase{"Interface.json",
                  true,
                  {{5, "Canvas/Dead", "the pointer can never press it"},
                   {6, "Canvas/Count", "needs a Label on its object"},
                   {7, "Loose", "is not on or below an object with a Canvas"},
                   {8, "Pump", "needs a Camera on its object"},
                   {9, "Loader", "\"NoSuchScene\" is no scene of the build list (SplashScene, "}}},
        // A renderer and no camera (the file's first line); two children and two roots of one name.
        CheckCase{"Names.json",
                  true,
                  {{1, "", "renderers but no camera"},
                   {4, "Track/Wall", "the name of a sibling (Names.json:3)"},
                   {5, "Track", "the name of a sibling (Names.json:2)"}}},
        // Components that work through another on their object, each without it.
        CheckCase{"Siblings.json",
                  true,
                  {{4, "Canvas/Bar", "needs a CanvasGroup"},
                   {4, "Canvas/Bar", "needs a RectTransform"},
                   {5, "Canvas/Pop", "needs a Label"},
                   {6, "Canvas/Panel", "needs a CanvasGroup"},
                   {6, "Canvas/Panel", "_configureAsAnchoredRect slides its anchored position"},
                   {7, "Canvas/OnPlaying", "needs a UIShowHide"},
                   {8, "Canvas/State", "needs a Label"},
                   {10, "Glow", "needs a Camera"},
                   {11, "Mirror", "needs a Camera"},
                   {12, "Mirror2", "needs a Camera"},
                   {13, "Plane", "needs a SkinnedMeshRenderer on its object: the plane's mesh"},
                   {13, "Plane", "needs a SkinnedMeshRenderer on its object: there is no material"},
                   {14, "Mesh", "needs a MeshFilter"},
                   {15, "Warp", "needs a Camera"}}},
        // A template checked on its own: the player's collider, at the component the file adds.
        CheckCase{"PlayerWithCollider.json", false, {{2, "Player", "its own casts hit it"}}}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// The Square level's text with one change, loaded as a scene file of its own; `adjust` may then
// move what the level built at load before the checks run.
std::vector<pl::CheckFinding> checkSquareWith(GameFixture& f, const std::string& from, const std::string& to,
                                              const std::function<void(pl::Scene&)>& adjust = {}) {
  std::ifstream in(std::string(POLYLOOP_ASSET_DIR) + "/scenes/SquareScene.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string scene = text.str();
  const std::size_t at = scene.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return {};
  scene.replace(at, from.size(), to);
  pl::loadSceneText(f.engine, f.engine.scene(), scene, "Square.json");
  if (adjust) adjust(f.engine.scene());
  const std::vector<pl::Object*> roots = f.engine.scene().roots();
  return pl::checkTrees(f.engine.scene(), {roots.begin(), roots.end()}, "Square.json", true);
}

// The line of the level file's first line holding `text`.
int squareLineOf(const std::string& text) {
  std::ifstream in(std::string(POLYLOOP_ASSET_DIR) + "/scenes/SquareScene.json");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return 0;
}

// The track builds Check1 across the right-hand lane, a quarter along it. Moved to 0.5 before the
// bottom wall, the auto-pilot's probes meet it while the wall behind it is nearer than the turn
// distance (2.6 at the level's speed of 4): the check names it (at the track that built it), and
// the auto-pilot, seeing the wall only once past the checkpoint, has no room left to turn and runs
// into it, which it never does in the level as shipped (LevelTest).
TEST_F(GameFixture, ACheckpointThatHidesAWallFromTheAutoPilotIsFoundAndTheAutoPilotHitsTheWall) {
  const auto found = checkSquareWith(*this, "", "", [](pl::Scene& scene) {
    pl::Object* check = scene.find("Track/Checkpoints/Check1");
    ASSERT_NE(check, nullptr);
    check->setPosition({4.0f, -4.8f, 0.0f});
  });
  ASSERT_EQ(found.size(), 1u) << (found.empty() ? "" : found[0].text());
  EXPECT_EQ(found[0].object, "Track/Checkpoints/Check1");
  EXPECT_EQ(found[0].at.line, squareLineOf("\"name\": \"Track\"") - 1) << "the track object's opening brace";
  EXPECT_NE(found[0].message.find("meets this checkpoint at (4.30, -4.80)"), std::string::npos) << found[0].text();
  EXPECT_NE(found[0].message.find("the wall 0.50 behind it"), std::string::npos) << found[0].text();

  step(40);
  game::PlayerController* p = player();
  ASSERT_NE(p, nullptr);
  for (pl::Key k : p->easterEggSequence) pressKey(k);
  step();
  ASSERT_TRUE(p->isEasterEgg);
  pl::Ref<game::PlayerController> pilot = p;
  EXPECT_TRUE(stepUntil([&] { return !pilot; }, 60 * 30)) << "the auto-pilot kept going for 30 s";
}

struct LevelChange {
  const char* name;
  const char* from;
  const char* to;
  const char* object;
  const char* says;
};

struct SquareLevelChanges : GameFixture, ::testing::WithParamInterface<LevelChange> {};

TEST_P(SquareLevelChanges, AreFoundAtTheGameState) {
  const LevelChange& c = GetParam();
  const auto found = checkSquareWith(*this, c.from, c.to);
  ASSERT_EQ(found.size(), 1u) << (found.empty() ? "" : found[0].text());
  EXPECT_EQ(found[0].object, c.object);
  EXPECT_NE(found[0].message.find(c.says), std::string::npos) << found[0].text();
}

INSTANTIATE_TEST_SUITE_P(
    Square, SquareLevelChanges,
    ::testing::Values(LevelChange{"NoTapHint", "\"laneWidth\": 2.6,", "\"laneWidth\": 2.6, \"hintTemplate\": null,",
                                  "Level/GameState", "tagged \"TutorialInstructions\""},
                      LevelChange{"NoPlayer", "templates/levels/SquarePlayer.json", "templates/Spinner.json",
                                  "Level/GameState", "has no PlayerController"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
