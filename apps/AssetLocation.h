#pragma once
// Where the runner and the terrain tool find their assets when no --assets is given: beside the
// executable in an installed tree (<prefix>/bin/polyloop reads <prefix>/share/polyloop), else the
// checkout the build came from, so a build tree runs without installing.
#include <string>

namespace pl {

// The asset folder for an executable at `executable`: `executable`'s folder joined with
// `installedFromBin` when that holds scenes/build.json, otherwise `buildTreeAssets`.
std::string locateAssets(const std::string& executable, const std::string& installedFromBin,
                         const std::string& buildTreeAssets);

// locateAssets for this process (its executable read from /proc/self/exe) with the folders the
// build chose.
std::string defaultAssetDir();

}  // namespace pl
