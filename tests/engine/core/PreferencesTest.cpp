#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <csignal>
#include <sys/wait.h>  // Required for: waitpid on the killed writer
#include <unistd.h>    // Required for: fork, getpid, geteuid

#include "engine/core/Preferences.h"

namespace fs = std::filesystem;

namespace {

struct Prefs : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("polyloop-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "sub", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir);
  }
  std::string file() const { return (dir / "sub" / "prefs.json").string(); }
};

TEST_F(Prefs, SurviveARestartAndAbsentKeysReadZero) {
  {
    pl::Preferences p(file());
    EXPECT_EQ(p.getInt("HighestScoreSquareScene"), 0);
    p.setInt("HighestScoreSquareScene", 12);
    p.setInt("LowestScoreSquareScene", -3);
    p.setInt("MuteMusic", 1);
    p.deleteKey("MuteMusic");
    EXPECT_TRUE(p.flush());
  }
  pl::Preferences again(file());
  EXPECT_EQ(again.getInt("HighestScoreSquareScene"), 12);
  EXPECT_EQ(again.getInt("LowestScoreSquareScene"), -3);
  EXPECT_FALSE(again.hasKey("MuteMusic"));
  EXPECT_FALSE(fs::exists(file() + ".tmp")) << "the temporary file is renamed over the store";
}

TEST_F(Prefs, UnflushedChangesAreNotWritten) {
  {
    pl::Preferences p(file());
    p.setInt("A", 1);
    ASSERT_TRUE(p.flush());
    p.setInt("A", 2);
  }
  EXPECT_EQ(pl::Preferences(file()).getInt("A"), 1);
}

TEST_F(Prefs, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::vector<std::string> bad = {"{\"A\": 1, \"B\":", "[1, 2]", "{\"A\": \"text\"}", "{\"A\": 1.5}",
                                        "{\"A\": 99999999999}"};
  for (const std::string& text : bad) {
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(file()) << text;
    testing::internal::CaptureStderr();
    pl::Preferences p(file());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p.values().empty()) << text;
    EXPECT_NE(err.find(file()), std::string::npos) << "the warning names the file: " << err;
    std::ifstream kept(file() + ".corrupt");
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, text) << "the bad file is kept, not overwritten";
    p.setInt("A", 4);
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(pl::Preferences(file()).getInt("A"), 4);
  }
}

TEST_F(Prefs, AnUnwritableFolderWarnsOnceAndKeepsTheValues) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write into read-only folders";
  fs::create_directories(dir / "sub");
  fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  pl::Preferences p(file());
  p.setInt("A", 3);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.flush());
  EXPECT_FALSE(p.flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.getInt("A"), 3);
  EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write")) << "one warning: " << err;
  EXPECT_NE(err.find("cannot write"), std::string::npos);
}

TEST_F(Prefs, AFileInPlaceOfTheFolderFailsCleanly) {
  fs::create_directories(dir);
  std::ofstream(dir / "sub") << "not a folder";
  pl::Preferences p(file());
  p.setInt("A", 3);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.flush());
  EXPECT_FALSE(p.flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.getInt("A"), 3) << "the game plays on with the values it has";
  EXPECT_NE(err.find("cannot write"), std::string::npos);
  EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write")) << "one warning: " << err;
}

TEST_F(Prefs, AFolderWhereTheFileBelongsIsLeftAlone) {
  fs::create_directories(file());
  testing::internal::CaptureStderr();
  pl::Preferences p(file());
  p.setInt("A", 3);
  EXPECT_FALSE(p.flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(file() + " is not a regular file"), std::string::npos) << err;
  EXPECT_EQ(p.getInt("A"), 3);
  EXPECT_TRUE(fs::is_directory(file())) << "not moved aside or replaced";
  EXPECT_FALSE(fs::exists(file() + ".corrupt"));
}

TEST_F(Prefs, AWriterKilledMidFlushNeverLosesTheStore) {
  // A child rewrites the store as fast as it can (every value one higher each time) and is killed
  // at a moment it does not choose; the store must then hold one complete earlier write.
  {
    pl::Preferences p(file());
    p.setInt("Counter", 0);
    ASSERT_TRUE(p.flush());
  }
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      pl::Preferences p(file());
      for (int i = 0;; ++i) {
        p.setInt("Counter", p.getInt("Counter") + 1);
        for (int k = 0; k < 50; ++k) p.setInt("Padding" + std::to_string(k), i);
        p.flush();
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1500));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    testing::internal::CaptureStderr();
    pl::Preferences after(file());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.empty()) << "round " << round << ": " << err;
    EXPECT_FALSE(fs::exists(file() + ".corrupt")) << "round " << round;
    const int counter = after.getInt("Counter");
    EXPECT_GE(counter, 0);
    if (after.hasKey("Padding0")) {
      EXPECT_EQ(after.values().size(), 51u) << "a write is whole or absent";
    }
  }
}

}  // namespace

TEST_F(Prefs, AWriterTakesEveryFlushInsteadOfTheFile) {
  pl::Preferences p(file());
  std::vector<std::map<std::string, int>> written;
  bool accept = true;
  p.setWriter([&](const std::map<std::string, int>& values) {
    written.push_back(values);
    return accept;
  });
  p.setInt("MuteMusic", 1);
  p.setInt("HighestScoreSquareScene", 7);
  EXPECT_TRUE(written.empty()) << "setInt alone stores nothing";
  EXPECT_TRUE(p.flush());
  p.deleteKey("MuteMusic");
  accept = false;
  EXPECT_FALSE(p.flush()) << "the writer's failure is the flush's";
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], (std::map<std::string, int>{{"HighestScoreSquareScene", 7}, {"MuteMusic", 1}}));
  EXPECT_EQ(written[1], (std::map<std::string, int>{{"HighestScoreSquareScene", 7}}));
  EXPECT_FALSE(fs::exists(file())) << "no file is written while a writer is installed";
  EXPECT_EQ(p.getInt("HighestScoreSquareScene"), 7);
}
