// Hot reload headless: the engine's reload of its scene, the watcher of an asset folder, and the
// two together as a windowed run drives them between frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/devtools/AssetWatcher.h"
#include "engine/devtools/HotReload.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"

namespace pl {
namespace {

namespace fs = std::filesystem;

// A level of two objects: a box, and a lamp made from a template whose child is named in it.
const char* kLevel = R"({ "objects": [
  { "name": "Box", "position": [1, 2, 3] },
  { "template": "templates/Lamp.json", "name": "Lamp" } ] })";
const char* kLamp = R"({ "name": "LampRoot", "children": [ { "name": "Bulb" } ] })";

struct Reload : ::testing::Test {
  fs::path assets = fs::temp_directory_path() / ("polyloop-reload-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    registerEngineComponents();
    write("scenes/build.json", R"({"scenes": ["Level"]})");
    write("scenes/Level.json", kLevel);
    write("templates/Lamp.json", kLamp);
    engine = std::make_unique<Engine>(EngineConfig{assets.string(), std::nullopt});
    engine->loadBuildList();
    engine->loadSceneNow("Level");
    engine->step(0.1f);
  }
  void TearDown() override {
    engine.reset();
    fs::remove_all(assets);
  }
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((assets / relative).parent_path());
    std::ofstream(assets / relative, std::ios::trunc) << text;
  }
  float boxX() const { return engine->scene().find("Box")->position().x; }
};

TEST_F(Reload, TheSceneAndItsTemplatesAreReadAgainInPlace) {
  write("scenes/Level.json", R"({ "objects": [
  { "name": "Box", "position": [7, 2, 3] },
  { "template": "templates/Lamp.json", "name": "Lamp" } ] })");
  write("templates/Lamp.json", R"({ "name": "LampRoot", "children": [ { "name": "Flame" } ] })");
  const Object* before = engine->scene().find("Box");
  ASSERT_EQ(engine->reloadScene(), "");
  EXPECT_NE(engine->scene().find("Box"), before) << "a fresh scene";
  EXPECT_EQ(boxX(), 7.0f);
  EXPECT_NE(engine->scene().find("Lamp/Flame"), nullptr) << "the edited template";
  EXPECT_EQ(engine->scene().find("Lamp/Bulb"), nullptr);
  EXPECT_EQ(engine->sceneName(), "Level");
  engine->step(0.1f);
  EXPECT_EQ(engine->scene().objectCount(), 3u);
}

// A broken edit of the scene or of a template it names: the running scene (its objects, and the
// templates they were made from) goes on untouched, and the message names file, line and column.
TEST_F(Reload, ABrokenEditKeepsTheRunningSceneAndSaysWhere) {
  struct Case {
    const char* file;
    std::string text, says;
  };
  const Case cases[] = {
      {"scenes/Level.json", "{ \"objects\": [\n  { \"name\": \"Box\", \"position\": [1, 2] } ] }",
       "scenes/Level.json:2:"},
      {"scenes/Level.json", "{ \"objects\": [\n  { \"name\": \"Box\", ", "scenes/Level.json:2:"},
      {"templates/Lamp.json", "{ \"name\": \"LampRoot\",\n  \"children\": 3 }", "templates/Lamp.json:2:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Object* box = engine->scene().find("Box");
    write(c.file, c.text);
    const std::string error = engine->reloadScene();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(engine->scene().find("Box"), box) << "the same scene runs";
    ASSERT_NE(engine->scene().find("Lamp/Bulb"), nullptr);
    engine->step(0.1f);
    EXPECT_EQ(boxX(), 1.0f);
    write(c.file, c.file[0] == 's' ? kLevel : kLamp);
  }
  EXPECT_EQ(engine->reloadScene(), "") << "mended, it loads";
}

// A logged run checks the scene it reloads as it checks the one it loads: the edit that leaves a
// label outside every canvas is reported with its file and line.
TEST_F(Reload, TheReloadedSceneIsCheckedAsALoadedOneIs) {
  std::vector<std::string> findings;
  engine->setLoadCheck([&](const CheckFinding& f) { findings.push_back(f.text()); });
  write("scenes/Level.json", R"({ "objects": [
  { "name": "Box", "position": [1, 2, 3] },
  { "name": "Loose", "components": [ { "type": "RectTransform" }, { "type": "Label", "text": "lost" } ] } ] })");
  ASSERT_EQ(engine->reloadScene(), "");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].find("Level.json:3: object 'Loose', component 'Label'"), std::string::npos) << findings[0];
  write("scenes/Level.json", kLevel);
  ASSERT_EQ(engine->reloadScene(), "");
  EXPECT_EQ(findings.size(), 1u) << "a clean edit adds nothing";
}

// Materials and shaders as a windowed run reloads them: the edited material's colour, and a new
// build of the shader its file now holds; a broken material keeps the running one.
TEST_F(Reload, EditedMaterialsAndShadersAreReadAgain) {
  fs::create_directories(assets / "shaders");
  for (const char* ext : {".vert", ".frag"})
    fs::copy_file(fs::path(POLYLOOP_ASSET_DIR) / "shaders" / (std::string("Unlit") + ext),
                  assets / "shaders" / (std::string("Unlit") + ext), fs::copy_options::overwrite_existing);
  write("materials/Paint.json", R"({"shader": "Unlit", "properties": {"_Color": [1, 0, 0, 1]}})");
  write("scenes/Level.json", R"({ "objects": [ { "name": "Box", "components": [
    { "type": "MeshRenderer", "material": "materials/Paint.json" } ] } ] })");
  installRenderer(*engine);
  ASSERT_EQ(engine->reloadScene(), "");
  const auto material = [&] { return engine->scene().find("Box")->getComponent<MeshRenderer>()->sharedMaterial(); };
  const std::shared_ptr<Shader> shader = material()->shader();
  ASSERT_TRUE(shader);
  HotReload hot(*engine, 0.2);
  write("materials/Paint.json", R"({"shader": "Unlit", "properties": {"_Color": [0, 0, 1, 1]}})");
  std::ofstream(assets / "shaders/Unlit.frag", std::ios::app) << "\n// edited\n";
  hot.update(1.0);
  ASSERT_TRUE(hot.update(1.3)) << hot.lastError();
  EXPECT_EQ(material()->color().b, 1.0f);
  EXPECT_NE(material()->shader(), shader) << "the shader is built again from its files";

  write("materials/Paint.json", "{\"shader\": \"Unlit\",\n \"renderQueue\": \"high\"}");
  hot.update(2.0);
  EXPECT_FALSE(hot.update(2.3));
  EXPECT_NE(hot.lastError().find("materials/Paint.json:2:"), std::string::npos) << hot.lastError();
  EXPECT_EQ(material()->color().b, 1.0f) << "the running scene's material";
}

TEST_F(Reload, TheWatcherNoticesWritesAnywhereUnderTheFolder) {
  AssetWatcher watcher(assets.string());
  ASSERT_TRUE(watcher.watching()) << watcher.problem();
  EXPECT_TRUE(watcher.poll().empty());
  write("materials/Warp.json", "{}");  // a folder made after the watch began, and a file in it
  write("scenes/Level.json", kLevel);  // rewritten
  fs::rename(assets / "templates/Lamp.json", assets / "templates/Lamp2.json");
  EXPECT_EQ(watcher.poll(), (std::vector<std::string>{"materials/Warp.json", "scenes/Level.json", "templates/Lamp.json",
                                                      "templates/Lamp2.json"}));
  EXPECT_TRUE(watcher.poll().empty()) << "each change is told once";
  write("materials/Warp.json", "{ }");
  EXPECT_EQ(watcher.poll(), std::vector<std::string>{"materials/Warp.json"}) << "the new folder is watched";

  AssetWatcher nowhere((assets / "missing").string());
  EXPECT_FALSE(nowhere.watching());
  EXPECT_NE(nowhere.problem().find("missing: not a folder"), std::string::npos);
}

// As a windowed run drives it: a burst of writes is one reload once it has settled; files that
// scenes are not made of change nothing; a broken edit keeps the scene and F5 asks again.
TEST_F(Reload, EditsReloadOnceTheyHaveSettled) {
  HotReload hot(*engine, 0.2);
  ASSERT_TRUE(hot.watching()) << hot.watchProblem();
  write("notes.txt", "not an asset");
  EXPECT_FALSE(hot.update(10.0));
  EXPECT_TRUE(hot.pending().empty());

  write("scenes/Level.json", R"({ "objects": [ { "name": "Box", "position": [5, 0, 0] } ] })");
  EXPECT_FALSE(hot.update(10.1));
  write("scenes/Level.json", R"({ "objects": [ { "name": "Box", "position": [6, 0, 0] } ] })");
  EXPECT_FALSE(hot.update(10.25)) << "still changing";
  EXPECT_FALSE(hot.update(10.4));
  EXPECT_TRUE(hot.update(10.5));
  EXPECT_EQ(hot.reloads(), 1);
  EXPECT_EQ(boxX(), 6.0f);
  EXPECT_FALSE(hot.update(20.0)) << "nothing more to do";

  write("scenes/Level.json", R"({ "objects": [ { "name": "Box", "position": "left" } ] })");
  EXPECT_FALSE(hot.update(30.0));
  EXPECT_FALSE(hot.update(30.3));
  EXPECT_NE(hot.lastError().find("scenes/Level.json:1:"), std::string::npos) << hot.lastError();
  EXPECT_EQ(boxX(), 6.0f);

  write("scenes/Level.json", kLevel);
  hot.update(40.0);
  hot.request();  // F5, before the edit has settled
  EXPECT_TRUE(hot.update(40.05));
  EXPECT_EQ(hot.lastError(), "");
  EXPECT_EQ(boxX(), 1.0f);
  EXPECT_TRUE(hot.pending().empty());
}

}  // namespace
}  // namespace pl
