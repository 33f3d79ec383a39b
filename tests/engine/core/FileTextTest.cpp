// Reading outside files: what a name can point at must never hang the reader or fill memory.
#include <gtest/gtest.h>

#include <sys/stat.h>  // Required for: mkfifo, a name whose open() would block forever
#include <unistd.h>    // Required for: getpid

#include <filesystem>
#include <fstream>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/FileText.h"
#include "engine/core/SceneData.h"

namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps two test runs at the same time out of each other's
// files. Each test starts from a fresh set, since TearDown removes the whole folder.
struct FileTextCase : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("polyloop-filetext-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "small.json") << "{\"a\": 1}";
    std::ofstream(dir / "empty.json");
    std::ofstream(dir / "big.json") << std::string(2000, ' ');
    // Opening a named pipe for reading normally blocks until a writer appears, and none does here,
    // so a reader that opened it that way before checking the file type would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FileTextCase, OnlyRegularFilesWithinTheCapAreRead) {
  struct Case {
    std::string path;
    pl::FileReadStatus status;
    std::string text, problem;
  };
  // /dev/zero has no end, so reading until the end would not return. An empty file is Ok with
  // empty text, so the status, not the text, tells it from the failures, which return no text
  // either.
  const Case cases[] = {
      {(dir / "small.json").string(), pl::FileReadStatus::Ok, "{\"a\": 1}", ""},
      {(dir / "empty.json").string(), pl::FileReadStatus::Ok, "", ""},
      {(dir / "missing.json").string(), pl::FileReadStatus::Missing, "", "cannot open the file"},
      {(dir / "folder").string(), pl::FileReadStatus::NotAFile, "", "not a regular file"},
      {(dir / "pipe").string(), pl::FileReadStatus::NotAFile, "", "not a regular file"},
      {"/dev/zero", pl::FileReadStatus::NotAFile, "", "not a regular file"},
      {(dir / "big.json").string(), pl::FileReadStatus::TooLarge, "", "the file has 2000 bytes; at most 1000 are read"},
  };
  for (const Case& c : cases) {
    const pl::FileText f = pl::readFileText(c.path, 1000);
    EXPECT_EQ(f.status, c.status) << c.path;
    EXPECT_EQ(f.text, c.text) << c.path;
    // The message quotes the cap, so problem() gets the same 1000 that was given to the reader.
    EXPECT_EQ(f.problem(1000), c.problem) << c.path;
  }
}

TEST_F(FileTextCase, SceneDataNamingAPipeOrADeviceFailsWithTheFileName) {
  fs::create_directories(dir / "templates");
  // The pipe takes a .json name in the templates folder, so that a scene can name it as it would a
  // real template.
  fs::rename(dir / "pipe", dir / "templates" / "Pipe.json");
  pl::Engine engine(pl::EngineConfig{dir.string(), std::nullopt});
  // A device outside the asset folder is refused by its name before any file is opened.
  for (const auto& [name, problem] :
       {std::pair<std::string, std::string>{"templates/Pipe.json", "templates/Pipe.json: not a regular file"},
        {"/dev/zero", "\"/dev/zero\" is not a name inside the asset folder"}}) {
    try {
      pl::loadSceneText(engine, engine.scene(), R"({"objects": [{"template": ")" + name + R"("}]})", "Test.json");
      ADD_FAILURE() << name << " was accepted";
    } catch (const pl::DataError& e) { EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what(); }
  }
  // Neither failed load may leave an object behind in the scene.
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

}  // namespace
