// `polyloop --check` as a user runs it: what it prints and its exit status, and the same checks
// as warnings of a --log run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "RunProcess.h"

namespace fs = std::filesystem;

namespace {

using runner::Result;
using runner::run;

std::string data(const std::string& name) { return std::string(POLYLOOP_TEST_DATA_DIR) + "/" + name; }

struct SceneCheckRun : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("polyloop-check-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir / "templates"); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SceneCheckRun, ReportsFindingsWithTheirLinesAndExitsByWhatItFound) {
  // A folder with a scene and two templates, one of which nothing names.
  std::ofstream(dir / "Level.json") << R"({ "objects": [ { "template": "templates/Used.json" } ] })";
  std::ofstream(dir / "templates" / "Used.json") << R"({ "name": "Used" })";
  std::ofstream(dir / "templates" / "Spare.json") << R"({ "name": "Spare" })";
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // The shipped scenes and templates: the asset folder, when no path is given.
      {"--check", 0, {"nothing found"}},
      {"--check " + data("check/Checkpoints.json") + " " + data("check/Interface.json"),
       1,
       {"Checkpoints.json:10: object 'Ring/B', component 'ProgressCheckTrigger': has no collider",
        "Interface.json:7: object 'Loose', component 'Label': is not on or below an object with a Canvas",
        "checked 2 files: 9 found"}},
      {"--check --assets " + dir.string(),
       1,
       {"templates/Spare.json:1: no checked scene or template names this template", "checked 3 files: 1 found"}},
      // A file that does not load: its load error, and the others are still checked.
      {"--check " + data("scenes/Broken.json") + " " + data("check/Names.json"),
       2,
       {"Broken.json:3:62: object 'Wheel', component 'Spinner', field 'degreesPerSecond': expected a number",
        "Names.json:4: object 'Track/Wall'"}},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    for (const std::string& e : c.expected)
      EXPECT_NE(r.output.find(e), std::string::npos) << c.args << "\n" << r.output;
  }
  EXPECT_EQ(run("--check --assets " + dir.string()).output.find("Used.json:1"), std::string::npos)
      << "a template that a scene names is used";
}

TEST_F(SceneCheckRun, ALoggedRunWarnsOfTheSceneItLoadsAndAQuietOneDoesNot) {
  const std::string args = "--headless --frames 2 --scene " + data("check/Interface.json");
  const Result logged = run(args + " --log");
  EXPECT_EQ(logged.status, 0) << logged.output;
  EXPECT_NE(logged.output.find("warning: " + data("check/Interface.json") + ":7: object 'Loose', component 'Label'"),
            std::string::npos)
      << logged.output;
  const Result quiet = run(args);
  EXPECT_EQ(quiet.output.find("warning:"), std::string::npos) << quiet.output;
}

}  // namespace
