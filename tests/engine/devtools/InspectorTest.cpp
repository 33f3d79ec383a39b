// The inspector's model headless: the rows of the object tree, the live field texts of the
// selected object, F1, and the frame's casts it draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/devtools/Inspector.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"

namespace pl {
namespace {

namespace fs = std::filesystem;

// Track { Wall (a box collider), Gate { Hinge } }, and an inactive Ghost.
const char* kLevel = R"({ "objects": [
  { "name": "Track", "children": [
    { "name": "Wall", "position": [0, 2, 0], "components": [ { "type": "BoxCollider2D", "size": [4, 1] } ] },
    { "name": "Gate", "children": [ { "name": "Hinge" } ] } ] },
  { "name": "Ghost", "active": false } ] })";

// Each test starts from a fresh engine with the kLevel scene loaded and one 0.1 s frame already
// run, with the inspector attached before that frame.
struct InspectorModel : ::testing::Test {
  // The process id and the test name together keep tests that run at the same time out of each
  // other's files.
  fs::path assets = fs::temp_directory_path() / ("polyloop-inspector-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<Engine> engine;
  // Built from a reference to the engine, so it is declared after it and released before it.
  std::unique_ptr<Inspector> inspector;

  // The order matters: component types are registered before the scene that names them is loaded.
  // Each temporary ofstream closes at the end of its statement, so both files are complete on disk
  // when the engine reads them.
  void SetUp() override {
    registerEngineComponents();
    fs::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes/build.json") << R"({"scenes": ["Level"]})";
    std::ofstream(assets / "scenes/Level.json") << kLevel;
    engine = std::make_unique<Engine>(EngineConfig{assets.string(), std::nullopt});
    engine->loadBuildList();
    engine->loadSceneNow("Level");
    inspector = std::make_unique<Inspector>(*engine);
    engine->step(0.1f);
  }
  void TearDown() override {
    inspector.reset();
    engine.reset();
    fs::remove_all(assets);
  }
  // The path must name an object of the current scene, because the result of find is dereferenced
  // unchecked. Children are reached with slashes, as in Track/Gate.
  Object& object(const std::string& path) const { return *engine->scene().find(path); }
  // Adds two spaces per depth to a text that already begins with a two-character marker: "+ "
  // closed, "- " open, blank without children. Wall at depth 1 thus gets 2 + 2 = 4 spaces.
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> out;
    for (const Inspector::Row& r : inspector->rows()) out.push_back(std::string(2 * r.depth, ' ') + r.text);
    return out;
  }
  // Runs one frame with the key going down, so a following inspector update sees the press. The
  // release is only queued here and waits for the next step, which must come before the same key
  // can be pressed afresh.
  void press(Key key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    engine->input().queue(e);
    engine->step(0.1f);
    e.type = InputEvent::Type::KeyUp;
    engine->input().queue(e);
  }
};

TEST_F(InspectorModel, TheTreeShowsTheChildrenOfOpenObjectsOnly) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(rowTexts(), (Rows{"+ Track", "  Ghost (inactive)"}));
  inspector->setOpen(object("Track"), true);
  EXPECT_EQ(rowTexts(), (Rows{"- Track", "    Wall", "  + Gate", "  Ghost (inactive)"}));
  inspector->setOpen(object("Track/Gate"), true);
  EXPECT_EQ(rowTexts(), (Rows{"- Track", "    Wall", "  - Gate", "      Hinge", "  Ghost (inactive)"}));
  inspector->setOpen(object("Track"), false);
  EXPECT_EQ(rowTexts(), (Rows{"+ Track", "  Ghost (inactive)"})) << "a closed parent hides its open children";
  inspector->setOpen(object("Track"), true);
  EXPECT_EQ(rowTexts().size(), 5u) << "and shows them open again";
  // Rows run depth first: Track, Wall, Gate, Hinge, Ghost, so index 3 is the Hinge.
  EXPECT_EQ(inspector->rows()[3].object, &object("Track/Gate/Hinge"));
}

TEST_F(InspectorModel, TheSelectedObjectsFieldsAreLiveAndShort) {
  EXPECT_TRUE(inspector->fieldLines().empty()) << "nothing selected";
  inspector->select(&object("Track/Wall"));
  std::vector<std::string> lines = inspector->fieldLines();
  // An assert rather than an expect, since the lines below index up to 2.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Wall");
  EXPECT_EQ(lines[1], "  position: [0, 2, 0]");
  EXPECT_EQ(lines[2], "BoxCollider2D");
  // Captures lines by reference, so after each reassignment below it searches the new texts.
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("  size: [4, 1]"));
  EXPECT_TRUE(has("  isTrigger: false"));

  auto* box = object("Track/Wall").getComponent<BoxCollider2D>();
  box->size = Vec2(0.125f, 1.0f / 3.0f);
  box->setEnabled(false);
  lines = inspector->fieldLines();
  EXPECT_TRUE(has("  size: [0.125, 0.3333]")) << "the value now, to four digits";
  EXPECT_TRUE(has("BoxCollider2D (disabled)"));

  object("Track/Wall").setName(std::string(200, 'w'));
  lines = inspector->fieldLines();
  // The limit includes the three dots, so a 200-character name ends up exactly kMaxValueLength
  // long.
  EXPECT_EQ(lines[0].size(), Inspector::kMaxValueLength);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "...");

  // An empty string means the reload succeeded.
  ASSERT_EQ(engine->reloadScene(), "");
  EXPECT_EQ(inspector->selected(), nullptr) << "a reloaded scene's objects are new";
  EXPECT_EQ(rowTexts().front(), "+ Track");
}

// F1 shows and hides it; while shown, the casts of the frame are kept for it to draw, each as
// far as it went.
TEST_F(InspectorModel, F1TogglesItAndTheFramesCastsAreKeptWhileItShows) {
  EXPECT_FALSE(inspector->visible());
  const Scene& scene = engine->scene();
  Physics2D::lineCast(scene, Vec2(0, 0), Vec2(0, 5));
  EXPECT_TRUE(Physics2D::castLog(*engine).casts.empty()) << "not kept while hidden";

  press(Key::F1);
  // The toggle happens in update, not in the step inside press, so casts are kept from here on.
  inspector->update();
  EXPECT_TRUE(inspector->visible());
  engine->step(0.1f);
  Physics2D::lineCast(scene, Vec2(0, 0), Vec2(0, 5));   // meets the wall's lower side at y 1.5
  Physics2D::rayCast(scene, Vec2(10, 0), Vec2(0, -2));  // meets nothing
  // A reference to the engine's live log, so the checks after later steps see its new contents.
  const CastLog2D& log = Physics2D::castLog(*engine);
  ASSERT_EQ(log.casts.size(), 2u);
  EXPECT_EQ(log.frame, engine->time().frame);
  EXPECT_TRUE(log.casts[0].hit);
  EXPECT_NEAR(log.casts[0].to.y, 1.5f, 1e-5f);
  EXPECT_FALSE(log.casts[1].hit);
  // A ray that meets nothing has no end, so it is logged kRayShown units long. The direction's
  // length of 2 plays no part: from y 0 it ends at -kRayShown.
  EXPECT_NEAR(log.casts[1].to.y, -CastLog2D::kRayShown, 1e-3f);
  engine->step(0.1f);
  Physics2D::lineCast(scene, Vec2(0, 0), Vec2(0, 5));
  EXPECT_EQ(log.casts.size(), 1u) << "a new frame starts a new list";

  inspector->update();  // F1 not pressed in the frame just run
  EXPECT_TRUE(inspector->visible());
  press(Key::F1);
  inspector->update();
  EXPECT_FALSE(inspector->visible());
  // Hiding the inspector also turns the log off again.
  EXPECT_FALSE(log.enabled);
}

}  // namespace
}  // namespace pl
