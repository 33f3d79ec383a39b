#include "AssetLocation.h"

#include <filesystem>

#ifndef POLYLOOP_ASSET_DIR
#define POLYLOOP_ASSET_DIR "assets"
#endif
#ifndef POLYLOOP_INSTALLED_ASSETS_FROM_BIN
#define POLYLOOP_INSTALLED_ASSETS_FROM_BIN "../share/polyloop"
#endif

namespace pl {

std::string locateAssets(const std::string& executable, const std::string& installedFromBin,
                         const std::string& buildTreeAssets) {
  namespace fs = std::filesystem;
  if (!executable.empty()) {
    const fs::path installed = (fs::path(executable).parent_path() / installedFromBin).lexically_normal();
    std::error_code ec;
    // The build list is what every run reads first; a folder without it is no asset folder.
    if (fs::is_regular_file(installed / "scenes" / "build.json", ec)) return installed.string();
  }
  return buildTreeAssets;
}

std::string defaultAssetDir() {
  std::error_code ec;
  // The link names the executable itself, whatever folder or link it was started through.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return locateAssets(ec ? std::string() : self.string(), POLYLOOP_INSTALLED_ASSETS_FROM_BIN, POLYLOOP_ASSET_DIR);
}

}  // namespace pl
