#pragma once
// Notices files written under a folder and its subfolders (those made later too): through inotify
// on Linux, elsewhere by comparing modification times at each poll. Nothing waits: poll() answers
// with what changed since the last call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pl {

class AssetWatcher {
 public:
  // Folders (inotify) or files (scan) followed at most; past it the rest go unwatched, once said.
  static constexpr std::size_t kMaxEntries = 16384;

  explicit AssetWatcher(std::string folder);
  ~AssetWatcher();
  AssetWatcher(const AssetWatcher&) = delete;
  AssetWatcher& operator=(const AssetWatcher&) = delete;

  // False when the folder cannot be watched; problem() says why.
  bool watching() const { return watching_; }
  const std::string& problem() const { return problem_; }
  const std::string& folder() const { return folder_; }

  // The files written, made, moved in or out, or removed since the last call, as paths relative
  // to the folder ("materials/Warp.json"), each once, sorted.
  std::vector<std::string> poll();

 private:
  void watchTree(const std::string& relative);
  void scan(std::map<std::string, std::int64_t>& out) const;

  std::string folder_;
  bool watching_ = false;
  std::string problem_;
  int fd_ = -1;                               // inotify
  std::map<int, std::string> folders_;        // inotify: watch -> folder relative to folder_ ("" the top)
  std::map<std::string, std::int64_t> seen_;  // scan: file -> modification time
};

}  // namespace pl
