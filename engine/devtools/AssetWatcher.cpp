/*
 * Collects the paths of files that changed below a folder and returns them from poll(), relative
 * to that folder. On Linux it keeps one inotify watch per folder and drains the queued events;
 * elsewhere it compares modification times with those of the previous scan. The constructor sets
 * up the watches or the first scan, and poll() returns nothing if that failed.
 */
#include "engine/devtools/AssetWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/Log.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define PL_INOTIFY 1
#include <sys/inotify.h>  // Required for: inotify_init1, inotify_add_watch, struct inotify_event
#include <unistd.h>       // Required for: read, close
#endif

namespace pl {

namespace fs = std::filesystem;

namespace {
std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}
}  // namespace

AssetWatcher::AssetWatcher(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) {
    problem_ = folder_ + ": not a folder";
    return;
  }
#ifdef PL_INOTIFY
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    problem_ = folder_ + ": cannot watch it: " + std::strerror(errno);
    return;
  }
  watchTree("");
  // Empty when even the top folder could not be watched; problem_ then holds the reason.
  watching_ = !folders_.empty();
#else
  // The baseline: files that exist already are not reported by the first poll().
  scan(seen_);
  watching_ = true;
#endif
}

AssetWatcher::~AssetWatcher() {
#ifdef PL_INOTIFY
  if (fd_ >= 0) ::close(fd_);
#endif
}

void AssetWatcher::watchTree(const std::string& relative) {
#ifdef PL_INOTIFY
  // A work list instead of recursion. inotify watches a single folder, not its subtree, so each
  // subfolder needs a watch of its own.
  std::vector<std::string> todo{relative};
  while (!todo.empty()) {
    const std::string dir = todo.back();
    todo.pop_back();
    if (folders_.size() >= kMaxEntries) {
      if (problem_.empty()) {
        problem_ = folder_ + ": more than " + std::to_string(kMaxEntries) + " folders; the rest go unwatched";
        warn(problem_);
      }
      return;
    }
    const std::string full = joined(folder_, dir);
    const int wd = inotify_add_watch(fd_, full.c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ONLYDIR);
    if (wd < 0) {
      // Only a failure at the top is recorded. A subfolder may be gone again by now, or no longer
      // be a folder (IN_ONLYDIR), and is passed over.
      if (dir.empty()) problem_ = folder_ + ": cannot watch it: " + std::strerror(errno);
      continue;
    }
    // Adding a watch for a folder that has one returns the same descriptor, so a folder moved
    // within the tree gets its new path here.
    folders_[wd] = dir;
    std::error_code ec;
    for (fs::directory_iterator it(full, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) todo.push_back(joined(dir, it->path().filename().string()));
  }
#else
  (void)relative;
#endif
}

void AssetWatcher::scan(std::map<std::string, std::int64_t>& out) const {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (out.size() >= kMaxEntries) return;
    const auto time = it->last_write_time(ec).time_since_epoch().count();
    out[fs::relative(it->path(), folder_, ec).generic_string()] = static_cast<std::int64_t>(time);
  }
}

std::vector<std::string> AssetWatcher::poll() {
  std::set<std::string> changed;
  if (!watching_) return {};
#ifdef PL_INOTIFY
  // Events are read in place through a cast, so the buffer needs their alignment.
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: the header is followed by len bytes of name, padding included.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto folder = folders_.find(event->wd);
      if (folder == folders_.end()) continue;
      if (event->mask & IN_IGNORED) {  // the folder went away
        folders_.erase(folder);
        continue;
      }
      if (event->len == 0) continue;
      const std::string path = joined(folder->second, event->name);
      if (event->mask & IN_ISDIR) {
        // A folder made or moved in: watch it, and count the files it already holds.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          // Watched first and listed second, so a file that appears in between is not missed. If
          // both report it, the set keeps one.
          watchTree(path);
          std::error_code ec;
          for (fs::recursive_directory_iterator it(joined(folder_, path), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) changed.insert(fs::relative(it->path(), folder_, ec).generic_string());
        }
        continue;
      }
      // A new empty file is not worth a reload; its write (IN_CLOSE_WRITE) is.
      if (event->mask & IN_CREATE) continue;
      changed.insert(path);
    }
  }
#else
  std::map<std::string, std::int64_t> now;
  scan(now);
  for (const auto& [path, time] : now)
    if (const auto it = seen_.find(path); it == seen_.end() || it->second != time) changed.insert(path);
  // Paths in the old scan but not in the new one were deleted or renamed, which counts as a
  // change.
  for (const auto& [path, time] : seen_)
    if (!now.count(path)) changed.insert(path);
  seen_.swap(now);
#endif
  // Sorted and without duplicates, as it comes from a set: a file written three times between
  // polls is listed once.
  return {changed.begin(), changed.end()};
}

}  // namespace pl
