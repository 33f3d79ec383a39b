#include "engine/core/AssetPath.h"

#include <filesystem>
#include <system_error>

#include "engine/core/DataError.h"

namespace pl {

namespace fs = std::filesystem;

std::string resolveAssetName(const std::string& folder, const std::string& name, const char* what) {
  const fs::path p(name);
  const fs::path normal = p.lexically_normal();
  // Checked on the name alone, before any file is looked at: "a/../../b" leaves as surely as "../b".
  if (name.empty() || p.has_root_path() || normal.empty() || *normal.begin() == "..")
    throw DataError("\"" + name + "\" is not a name inside the " + what +
                    " (names are relative to it and may not leave it with \"..\")");
  return (fs::path(folder) / normal).string();
}

std::string assetFileKey(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (!ec) {
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (!ec) return resolved.string();
  }
  return fs::path(path).lexically_normal().string();
}

}  // namespace pl
