#include "engine/core/AssetPath.h"

#include <filesystem>

#include "engine/core/DataError.h"

namespace pl {

std::string resolveAssetName(const std::string& assetDir, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path p(name);
  const fs::path normal = p.lexically_normal();
  // Checked on the name alone, before any file is looked at: "a/../../b" leaves as surely as "../b".
  if (name.empty() || p.has_root_path() || normal.empty() || *normal.begin() == "..")
    throw DataError("\"" + name + "\" is not a name inside the asset folder (names are relative to it and may not leave it with \"..\")");
  return (fs::path(assetDir) / normal).string();
}

}  // namespace pl
