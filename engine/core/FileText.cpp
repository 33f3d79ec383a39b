/*
 * Loads a whole file into memory under a byte limit and reports the outcome as a status instead of
 * throwing for a missing or oversized file. The path is checked before opening, and the limit is
 * applied to the reported size and again while reading. Text is kept only when the status is Ok.
 */
#include "engine/core/FileText.h"

#include <filesystem>
#include <fstream>

namespace pl {

namespace fs = std::filesystem;

std::string FileText::problem(std::uintmax_t maxBytes) const {
  switch (status) {
    case FileReadStatus::Ok: return "";
    case FileReadStatus::Missing: return "cannot open the file";
    case FileReadStatus::NotAFile: return "not a regular file";
    case FileReadStatus::TooLarge:
      return "the file has " + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + " are read";
    case FileReadStatus::Unreadable: return "cannot read the file";
  }
  return "cannot read the file";
}

FileText readFileText(const std::string& path, std::uintmax_t maxBytes) {
  FileText result;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    result.status = FileReadStatus::Missing;
    return result;
  }
  if (!fs::is_regular_file(st)) {
    result.status = FileReadStatus::NotAFile;
    return result;
  }
  // If the size query fails, reading still goes ahead without a reservation, and the loop below
  // enforces the limit.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > maxBytes) {
    result.status = FileReadStatus::TooLarge;
    result.size = size;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.status = FileReadStatus::Missing;
    return result;
  }
  if (!ec) result.text.reserve(static_cast<std::size_t>(size));
  // Chunks, so that a file that grows while it is read still stops at the cap.
  char chunk[65536];
  // A short last read ends the loop, yet gcount still counts its bytes: 70000 bytes arrive as
  // 65536, then 4464.
  while (in) {
    in.read(chunk, sizeof chunk);
    result.text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Exactly maxBytes is accepted. The size reported here is what was read so far, not the file's
    // full length.
    if (result.text.size() > maxBytes) {
      result.status = FileReadStatus::TooLarge;
      result.size = result.text.size();
      result.text.clear();
      return result;
    }
  }
  // Reaching the end also sets failbit, so only badbit signals a real read error.
  if (in.bad()) {
    result.status = FileReadStatus::Unreadable;
    result.text.clear();
    return result;
  }
  result.status = FileReadStatus::Ok;
  return result;
}

}  // namespace pl
