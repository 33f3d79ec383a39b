#pragma once
// Reading the renderer's JSON asset files (meshes, materials) with positions for error messages.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLocator.h"

namespace pl {

// The folder that asset paths inside asset files (a material's textures) are relative to.
void setRenderAssetRoot(const std::string& dir);
const std::string& renderAssetRoot();
// The file that `name`, given inside an asset file, stands for: a relative path that stays below
// the root. Anything else (empty, absolute, leaving it with "..") is false with the reason.
bool renderAssetPath(const std::string& name, std::string& path, std::string* error);

class AssetFile {
 public:
  // Throws DataError ("file:line:col: invalid JSON ...") when the file is missing or malformed.
  explicit AssetFile(const std::string& path);
  const nlohmann::json& root() const { return doc_; }
  // Throws DataError "file:line:col: FIELD: what" for the value at the JSON pointer.
  [[noreturn]] void fail(const std::string& pointer, const std::string& what) const;
  // A number that fits a float (JSON's 1e39 does not); |value| at most `limit`.
  float number(const nlohmann::json& v, const std::string& pointer, double limit = 3.4e38) const;
  // A whole number from lo to hi.
  int integer(const nlohmann::json& v, const std::string& pointer, int lo, int hi) const;
  // An array of n numbers.
  void numbers(const nlohmann::json& v, const std::string& pointer, float* out, std::size_t n,
               double limit = 3.4e38) const;

 private:
  std::string path_, text_;
  nlohmann::json doc_;
  JsonLocator where_;
};

}  // namespace pl
