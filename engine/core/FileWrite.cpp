#include "engine/core/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>     // Required for: open with O_EXCL and O_NOFOLLOW
#include <sys/file.h>  // Required for: flock
#include <sys/stat.h>  // Required for: lstat, fchmod
#include <unistd.h>    // Required for: write, fsync, close, unlink, getpid, usleep

namespace pl {

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Unique within this process by the counter and across processes by the pid; the clock keeps
// a name left by a crashed run of an earlier process with the same pid from being met every time.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%llx", static_cast<long>(::getpid()), counter++,
                ticks & 0xffffffull);
  return path + suffix;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string describeNonRegular(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

int createExclusiveFile(const std::string& path) {
  // O_EXCL fails on any existing name, a link included, so the write cannot be redirected.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string* why) {
  auto failWith = [why](const std::string& cause) {
    if (why) *why = cause;
    return false;
  };
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return failWith(std::strerror(errno));
  if (exists && !S_ISREG(old.st_mode))
    return failWith("it is " + describeNonRegular(path) + ", not a regular file; it is left alone");

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temporaryName(path);
    fd = createExclusiveFile(temp);
    if (fd < 0 && errno != EEXIST) return failWith(std::strerror(errno));
  }
  if (fd < 0) return failWith("no unused temporary name beside it");
  // A rewritten file keeps the permissions it had.
  if (exists) (void)::fchmod(fd, old.st_mode & 07777);

  int error = 0;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return failWith(std::strerror(error));
  }
  // The rename is durable only once the folder is synced.
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // Some file systems cannot sync a folder (EINVAL); the file itself is already synced.
    if (::fsync(folder) != 0 && errno != EINVAL) error = errno;
    ::close(folder);
  }
  if (error != 0) return failWith(std::string("the folder could not be synced: ") + std::strerror(error));
  return true;
}

FolderLock::FolderLock(const std::string& path, double waitSeconds) {
  fd_ = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    problem_ = std::string("cannot open its folder: ") + std::strerror(errno);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      problem_ = std::string("cannot lock its folder: ") + std::strerror(errno);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      busy_ = true;
      problem_ = "another program has held the lock on its folder for more than " +
                 std::to_string(static_cast<int>(waitSeconds)) + " s";
      return;
    }
    ::usleep(5000);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace pl
