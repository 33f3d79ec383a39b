#pragma once
// The one rule for names that data gives (a scene's templates and assets, a material's texture,
// the scenes of the build list): a name is a path relative to the asset folder that stays inside
// it. An absolute name, or one that leaves the folder with "..", is refused with the name.
#include <string>

namespace pl {

// The file of `name` inside `assetDir`; throws DataError for a name outside it.
std::string resolveAssetName(const std::string& assetDir, const std::string& name);

}  // namespace pl
