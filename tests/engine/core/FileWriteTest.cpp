/*
 * Checks file writing on a real file system: creating a file only under an unused name, replacing
 * a file whole, and locking a folder between processes. The tests that write into their temporary
 * folder then look at both contents and names there, since a stray temporary file is as much a
 * failure as a wrong byte. Two tests fork a child, one to fail a write under a size limit and one
 * to compete for a lock. The child reports through its exit status, because an assertion failing
 * in it would not reach the parent's results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>  // Required for: setrlimit, to make a write fail part way
#include <sys/wait.h>      // Required for: waitpid
#include <unistd.h>        // Required for: fork, getpid, close

#include "engine/core/FileWrite.h"

namespace fs = std::filesystem;

namespace {

struct FileWrite : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("polyloop-filewrite-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, for example after a crash
    // that skipped TearDown.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    // directory_iterator gives names in no specified order, so they are sorted to compare with a
    // fixed list.
    std::sort(n.begin(), n.end());
    return n;
  }
};

// A plain open for writing follows symbolic links: it would write into the victim, or create the
// target of the dangling link. An exclusive create must refuse the link's own name instead.
TEST_F(FileWrite, AnExclusiveFileIsNeverMadeThroughAnExistingName) {
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, dir / "to-victim");
  fs::create_symlink(dir / "would-be-created", dir / "dangling");
  for (const char* name : {"to-victim", "dangling", "victim"}) {
    // Cleared so that an EEXIST left by the previous name cannot pass for this one's.
    errno = 0;
    const int fd = pl::createExclusiveFile((dir / name).string());
    EXPECT_EQ(fd, -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_FALSE(fs::exists(dir / "would-be-created")) << "a dangling link's target is not created";
  const int fd = pl::createExclusiveFile((dir / "new").string());
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST_F(FileWrite, ReplacesAFileWholeAndLeavesNothingElse) {
  const std::string target = (dir / "out.json").string();
  std::string why;
  ASSERT_TRUE(pl::replaceFile(target, "first", &why)) << why;
  // Owner-only access is set between the two writes, so the second has permissions to carry over
  // that a newly made file would not normally have.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(pl::replaceFile(target, "second", &why)) << why;
  EXPECT_EQ(read(target), "second");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "a rewritten file keeps its permissions";
  EXPECT_EQ(names(), std::vector<std::string>{"out.json"});
}

TEST_F(FileWrite, WhatIsNotARegularFileIsLeftAloneWithTheReason) {
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "elsewhere", dir / "link");
  struct Case {
    std::string path;
    const char* says;
  };
  const std::vector<Case> cases = {{(dir / "folder").string(), "it is a folder"},
                                   {(dir / "link").string(), "it is a symbolic link"},
                                   {"/dev/full", "it is a device"},
                                   {(dir / "missing" / "out").string(), "No such file or directory"}};
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(pl::replaceFile(c.path, "bytes", &why)) << c.path;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  // symlink_status looks at the link itself; status would follow it to a target that does not
  // exist.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "link"}));
}

TEST_F(FileWrite, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoPart) {
  // A child may write at most 4 KiB per file (RLIMIT_FSIZE), so a 64 KiB write fails part way
  // as on a full disk; it reports the cause through its exit status.
  const std::string target = (dir / "out.bin").string();
  ASSERT_TRUE(pl::replaceFile(target, "old contents", nullptr));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored, the write returns EFBIG and the code under test can handle it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit binds the process that sets it, so it is set in the child and later tests can
    // still write larger files.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    // The child exits with 0 if the write succeeded, 3 if it failed with the text of EFBIG, and 4
    // for another reason. _exit skips the exit handlers and the stream buffers copied from the
    // parent.
    const bool ok = pl::replaceFile(target, std::string(65536, 'x'), &why);
    ::_exit(ok ? 0 : why == std::strerror(EFBIG) ? 3 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the write fails with the cause (File too large)";
  EXPECT_EQ(read(target), "old contents");
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"}) << "the cut-off temporary file is removed";
}

TEST_F(FileWrite, AFolderLockIsExclusiveBetweenProcessesAndWaitsABoundedTime) {
  const std::string file = (dir / "store.json").string();
  // Held to the end of the test, so it still stands while the child tries for the same folder.
  const pl::FolderLock mine(file);
  ASSERT_TRUE(mine.held()) << mine.problem();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must come back without the lock and with busy() set, which tells a lock held
    // elsewhere from some other problem. A wait without a bound would leave the parent stuck in
    // waitpid.
    const pl::FolderLock other(file, 0.2);
    ::_exit(!other.held() && other.busy() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second holder gives up, busy";
}

}  // namespace
