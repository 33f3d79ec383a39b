#pragma once
// Writes the files we produce (preference stores, dumps, screenshots, voxeltool's outputs) so
// that a failure never leaves a cut-off file that looks complete and a planted name never
// redirects the write:
// - an existing path that is not a regular file (a folder, FIFO, device or symbolic link) is
//   left alone and the write fails;
// - the bytes go to a new temporary file beside the target, created exclusively under a unique
//   name (so a link planted there is never followed), every write and the close are checked,
//   the file is synced, renamed over the target and the folder is synced;
// - on any failure the temporary file is removed and the old target stays as it was.
#include <string>
#include <string_view>

namespace pl {

// False with the cause in *why ("is a folder", "No space left on device", ...), for a message
// that starts with the path.
bool replaceFile(const std::string& path, std::string_view bytes, std::string* why);

// Creates `path` exclusively (never through an existing name, link or not) for writing, with
// the usual permissions (0666 less the umask). The descriptor, or -1 with errno set.
int createExclusiveFile(const std::string& path);

// What stands at path when it is not a regular file ("a folder", "a FIFO", "a device",
// "a symbolic link", "a socket"); empty when it is a regular file or nothing is there.
std::string describeNonRegular(const std::string& path);

// Holds the advisory lock on the folder that holds `path` (flock on the folder itself, so no
// lock file is left behind) for read-merge-write cycles between processes that share a file.
// Waits at most `waitSeconds` for another holder. When the lock cannot be had (no folder yet, a
// file system without locks) held() is false; busy() says another holder kept it all that time.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path, double waitSeconds = 5.0);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }
  bool busy() const { return busy_; }
  const std::string& problem() const { return problem_; }  // why it is not held

 private:
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  std::string problem_;
};

}  // namespace pl
