/*
 * Drives pl::Preferences against real files in a temporary folder. Values change in memory,
 * flush() stores them, and a second store opened on the same path shows what reached the disk.
 * Damaged files, blocked folders and foreign entries at the path are judged by the return value of
 * flush(), by captured stderr and by what is left in the folder. Two tests fork child processes to
 * write at the same time as others or to be killed while writing, and the last one swaps the file
 * for a callback.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/stat.h>       // Required for: mkfifo, mknod
#include <sys/sysmacros.h>  // Required for: makedev
#include <sys/wait.h>       // Required for: waitpid on the killed writer
#include <unistd.h>         // Required for: fork, getpid, geteuid

#include "engine/core/FileText.h"
#include "engine/core/Preferences.h"

namespace fs = std::filesystem;

namespace {

// The process id and the test's name go into the folder's name, so tests that run in parallel
// processes do not share a store.
struct Prefs : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("polyloop-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // One test takes the write permission from this folder, and without it the contents could not
    // be removed. The error code keeps the call from throwing where the folder was never made.
    fs::permissions(dir / "sub", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir);
  }
  // SetUp does not create "sub", so a test that does not make it relies on flush() to create the
  // folder.
  std::string file() const { return (dir / "sub" / "prefs.json").string(); }
};

// The first store goes out of scope before the second is opened, so the values read afterwards can
// only have come from the file.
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
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "sub")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"prefs.json"}) << "the temporary file is renamed over the store";
}

// The store is destroyed with A at 2 in memory and 1 on disk. Destruction must not flush, so the
// reopened store reads 1.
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
  // In order: cut off in the middle, not an object, a text value, a fraction, a number too large
  // for an int, and a key given twice. One bad entry condemns the whole file: the last text does
  // not keep either value of A.
  const std::vector<std::string> bad = {"{\"A\": 1, \"B\":",    "[1, 2]",
                                        "{\"A\": \"text\"}",    "{\"A\": 1.5}",
                                        "{\"A\": 99999999999}", "{\"A\": 1, \"A\": 2}"};
  for (const std::string& text : bad) {
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // store reads it.
    std::ofstream(file()) << text;
    // The capture has to start before the constructor, because the file is read and the warning
    // printed there.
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
  // Without write permission no new file can be created in the folder, which stops a flush that
  // works through a temporary file.
  fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  pl::Preferences p(file());
  p.setInt("A", 3);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.flush());
  EXPECT_FALSE(p.flush());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.getInt("A"), 3);
  // The first and the last match are equal when there is one match, but also when there is none,
  // so the next check is needed as well.
  EXPECT_EQ(err.find("cannot write"), err.rfind("cannot write")) << "one warning: " << err;
  EXPECT_NE(err.find("cannot write"), std::string::npos);
}

// The parent of the store's path is a regular file here, so the folder cannot be created and both
// flushes fail.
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

// Unlike a corrupt file, a folder at the path is not renamed to ".corrupt", and flush() refuses to
// write over it.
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

// Returns an empty string when the file cannot be opened, so a missing file reads the same as an
// empty one.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Prefs, NothingButARegularFileAtThePathIsReplaced) {
  // What a user or another program may have put where the store belongs: each is left as it is,
  // with one warning for the whole run, and the game plays on with its values in memory.
  struct Planted {
    const char* kind;
    // On false the loop prints errno, so the failing system call must be the last thing the
    // function does.
    std::function<bool(const std::string&)> make;  // false: cannot be made here
    std::function<bool(const std::string&)> stillThere;
  };
  // Kept outside "sub", so that it does not add to the entries counted there. Two lambdas hold it
  // by reference, so it must outlive the table.
  const fs::path victim = dir / "victim.json";
  const std::vector<Planted> cases = {
      {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"folder", [](const std::string& p) { return fs::create_directory(p); },
       [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }},
      {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       [](const std::string& p) { return fs::is_character_file(fs::symlink_status(p)); }},
      {"symbolic link",
       [&victim](const std::string& p) {
         std::ofstream(victim) << "{\"Victim\": 1}";
         fs::create_symlink(victim, p);
         return true;
       },
       [&victim](const std::string& p) {
         // symlink_status looks at the link itself. The target's text is compared too, since
         // writing through the link would leave the link in place but change the file behind it.
         return fs::is_symlink(fs::symlink_status(p)) && readAll(victim) == "{\"Victim\": 1}";
       }},
  };
  for (const Planted& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    if (!c.make(file())) {
      std::printf("no %s can be made here (%s); case skipped\n", c.kind, std::strerror(errno));
      continue;
    }
    testing::internal::CaptureStderr();
    pl::Preferences p(file());
    p.setInt("A", 3);
    EXPECT_FALSE(p.flush()) << c.kind;
    // The second flush has a new value to store, so it is a real attempt and shows that the
    // warning is not repeated.
    p.setInt("A", 4);
    EXPECT_FALSE(p.flush()) << c.kind;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.getInt("A"), 4) << c.kind;
    EXPECT_TRUE(c.stillThere(file())) << c.kind << " replaced";
    EXPECT_NE(err.find(file()), std::string::npos) << c.kind << ": " << err;
    EXPECT_NE(err.find("left alone"), std::string::npos) << c.kind << ": " << err;
    EXPECT_EQ(err.find("polyloop:"), err.rfind("polyloop:")) << c.kind << ": one warning: " << err;
    std::size_t entries = 0;
    // exists() follows links and is false for a dangling one, so links are asked for separately
    // and still counted.
    for (const auto& entry : fs::directory_iterator(dir / "sub"))
      entries += entry.exists() || entry.is_symlink() ? 1 : 0;
    EXPECT_EQ(entries, 1u) << c.kind << ": nothing moved aside, no temporary file left";
  }
}

TEST_F(Prefs, ALinkPlantedAtTheOldTemporaryNameRedirectsNothing) {
  fs::create_directories(dir / "sub");
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, file() + ".tmp");
  // The target does not exist, so a writer that created its temporary file through this link would
  // bring the target into being, which is checked below.
  fs::create_symlink(dir / "created-through-link", file() + ".tmp-0");
  pl::Preferences p(file());
  p.setInt("A", 1);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(readAll(victim), "keep me");
  EXPECT_FALSE(fs::exists(dir / "created-through-link"));
  EXPECT_EQ(pl::Preferences(file()).getInt("A"), 1);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
}

// Both stores start from Shared 1 and Old 5. A flush must apply just the keys its own store
// changed to the file as it is now: b's flush keeps OnlyA, and a's second flush does not bring
// back Old, though a loaded it at the start.
TEST_F(Prefs, TwoStoresOnOneFileKeepTheKeysOnlyTheOtherChanged) {
  {
    pl::Preferences seed(file());
    seed.setInt("Shared", 1);
    seed.setInt("Old", 5);
    ASSERT_TRUE(seed.flush());
  }
  pl::Preferences a(file());
  pl::Preferences b(file());
  a.setInt("OnlyA", 1);
  ASSERT_TRUE(a.flush());
  b.setInt("OnlyB", 2);
  b.deleteKey("Old");
  ASSERT_TRUE(b.flush());
  a.setInt("Shared", 3);
  ASSERT_TRUE(a.flush());
  const std::map<std::string, int> both = {{"OnlyA", 1}, {"OnlyB", 2}, {"Shared", 3}};
  EXPECT_EQ(pl::Preferences(file()).values(), both) << "neither store dropped the other's change";
  EXPECT_EQ(a.values(), both) << "a written store also holds what the other stored";
  EXPECT_EQ(b.getInt("OnlyA"), 1) << "b wrote after a's first flush and read it back";

  // deleteAll clears the file as it is, keys of the other store included.
  b.deleteAll();
  // Set after deleteAll, so it must survive the clearing when both reach the file in one flush.
  b.setInt("After", 7);
  ASSERT_TRUE(b.flush());
  EXPECT_EQ(pl::Preferences(file()).values(), (std::map<std::string, int>{{"After", 7}}));
}

TEST_F(Prefs, GamesWritingOneFileAtOnceLoseNothingAndReadersNeverMeetAPartialFile) {
  // Forked writers each count their own key up, flushing every step, while this process reads
  // the file as fast as it can: every read is a whole store, and in the end every count is there.
  constexpr int kWriters = 3;
  constexpr int kSteps = 40;
  {
    pl::Preferences seed(file());
    seed.setInt("Seed", 1);
    ASSERT_TRUE(seed.flush());
  }
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens its own store and leaves through _exit, so it neither runs on into the
    // parent's checks nor calls the exit handlers it inherited. Its exit code carries a failed
    // flush back to the parent.
    if (child == 0) {
      pl::Preferences p(file());
      for (int step = 1; step <= kSteps; ++step) {
        p.setInt("Writer" + std::to_string(w), step);
        for (int k = 0; k < 20; ++k) p.setInt("Padding" + std::to_string(w) + "_" + std::to_string(k), step);
        if (!p.flush()) ::_exit(1);
      }
      ::_exit(0);
    }
    writers.push_back(child);
  }
  // Bounds the reading loop, so a writer stuck on a lock or in a loop fails the test and does not
  // hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int reads = 0, bad = 0;
  std::string badText;
  std::size_t running = writers.size();
  // -1 marks a writer that has not been waited for yet. With WNOHANG, waitpid returns 0 while the
  // child still runs, so just a finished one is recorded and taken off the count.
  std::vector<int> statuses(writers.size(), -1);
  while (running > 0 && std::chrono::steady_clock::now() < deadline) {
    const pl::FileText text = pl::readFileText(file());
    ++reads;
    bool whole = text.ok();
    if (whole) {
      // With exceptions switched off, broken JSON gives a discarded value, which is not an object
      // and so counts as a bad read.
      const nlohmann::json doc = nlohmann::json::parse(text.text, nullptr, false);
      whole = doc.is_object() && doc.contains("Seed");
    }
    // Only the first bad text is kept for the failure message; later ones are counted.
    if (!whole && ++bad == 1) badText = text.text;
    for (std::size_t w = 0; w < writers.size(); ++w) {
      int status = 0;
      if (statuses[w] == -1 && ::waitpid(writers[w], &status, WNOHANG) == writers[w]) {
        statuses[w] = status;
        --running;
      }
    }
  }
  for (std::size_t w = 0; w < writers.size(); ++w) {
    if (statuses[w] != -1) continue;
    ::kill(writers[w], SIGKILL);
    ::waitpid(writers[w], &statuses[w], 0);
    ADD_FAILURE() << "writer " << w << " did not finish within 60 s";
  }
  for (std::size_t w = 0; w < writers.size(); ++w)
    EXPECT_TRUE(WIFEXITED(statuses[w]) && WEXITSTATUS(statuses[w]) == 0) << "writer " << w << " failed to flush";
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; first bad text: \"" << badText << "\"";
  const pl::Preferences after(file());
  EXPECT_EQ(after.getInt("Seed"), 1);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(after.getInt("Writer" + std::to_string(w)), kSteps) << "writer " << w;
    // Padding keys run from _0 to _19, so this one is the last set before the flush of step 40 and
    // shows that the final step was stored to its end.
    EXPECT_EQ(after.getInt("Padding" + std::to_string(w) + "_19"), kSteps) << "writer " << w;
  }
}

TEST_F(Prefs, AWriterKilledMidFlushNeverLosesTheStore) {
  // A child rewrites the store as fast as it can (every value one higher each time) and is killed
  // at a moment it does not choose; the store must then hold one complete earlier write.
  {
    pl::Preferences p(file());
    p.setInt("Counter", 0);
    ASSERT_TRUE(p.flush());
  }
  // The delay before the kill grows from 2 ms in round 0 to 30.5 ms in round 19, which spreads the
  // kills over different moments of the child's work.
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
    // Opened after waitpid has returned, so the child can no longer touch the file. A half-written
    // store would show up here as a warning and a ".corrupt" file.
    testing::internal::CaptureStderr();
    pl::Preferences after(file());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.empty()) << "round " << round << ": " << err;
    EXPECT_FALSE(fs::exists(file() + ".corrupt")) << "round " << round;
    const int counter = after.getInt("Counter");
    EXPECT_GE(counter, 0);
    // 51 is Counter plus 50 padding keys. The check is conditional because an early kill can come
    // before the child's first flush, when the file holds Counter alone.
    if (after.hasKey("Padding0")) { EXPECT_EQ(after.values().size(), 51u) << "a write is whole or absent"; }
  }
}

}  // namespace

TEST_F(Prefs, AWriterTakesEveryFlushInsteadOfTheFile) {
  pl::Preferences p(file());
  std::vector<std::map<std::string, int>> written;
  // Captured by reference, so changing it later changes what the installed writer answers.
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
  // The writer is handed the full set of values each time, not the changes: the deleted key is
  // simply absent. A refused flush leaves the values in memory as they were.
  EXPECT_EQ(written[1], (std::map<std::string, int>{{"HighestScoreSquareScene", 7}}));
  EXPECT_FALSE(fs::exists(file())) << "no file is written while a writer is installed";
  EXPECT_EQ(p.getInt("HighestScoreSquareScene"), 7);
}
