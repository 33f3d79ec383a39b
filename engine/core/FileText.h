#pragma once
// Reads the files that come from outside (scene data, templates, assets, scripts, preferences)
// without letting a name make the reader hang or fill memory: only regular files are opened (a
// FIFO would block at open, /dev/zero would never end) and their size is capped.
#include <cstdint>
#include <string>

namespace pl {

// Real scene, template and asset files are far below this.
constexpr std::uintmax_t kMaxDataFileBytes = 64u << 20;

enum class FileReadStatus { Ok, Missing, NotAFile, TooLarge, Unreadable };

struct FileText {
  FileReadStatus status = FileReadStatus::Missing;
  std::string text;         // the whole file when status is Ok
  std::uintmax_t size = 0;  // the file's size when status is TooLarge

  bool ok() const { return status == FileReadStatus::Ok; }
  // What went wrong, for a message that starts with the file's name ("cannot open the file").
  std::string problem(std::uintmax_t maxBytes = kMaxDataFileBytes) const;
};

FileText readFileText(const std::string& path, std::uintmax_t maxBytes = kMaxDataFileBytes);

}  // namespace pl
