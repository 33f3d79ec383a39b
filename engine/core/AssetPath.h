#pragma once
// The one rule for names that data gives (a scene's templates and assets, a material's texture
// and shader, the scenes of the build list): a name is a path relative to its folder (the asset
// folder, or a part of it such as the shaders) that stays inside it. An absolute name, or one
// that leaves the folder with "..", is refused with the name.
#include <string>

namespace pl {

// The file of `name` inside `folder`; throws DataError for a name outside it. `what` names the
// folder in the message ("asset folder", "shader folder").
std::string resolveAssetName(const std::string& folder, const std::string& name, const char* what = "asset folder");

// The file a path stands for however it is spelt ("." and ".." steps and links resolved), for
// caches that keep one entry per file: "materials/./TapHint.png" and a link to it are one key.
std::string assetFileKey(const std::string& path);

}  // namespace pl
