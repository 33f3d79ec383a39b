#pragma once
// Reading the renderer's JSON asset files (meshes, materials) with positions for error messages.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLocator.h"

namespace pl {

// The folder that asset paths inside asset files (a material's textures) are relative to.
void setRenderAssetRoot(const std::string& dir);
const std::string& renderAssetRoot();

class AssetFile {
 public:
  // Throws DataError ("file:line:col: invalid JSON ...") when the file is missing or malformed.
  explicit AssetFile(const std::string& path);
  const nlohmann::json& root() const { return doc_; }
  // Throws DataError "file:line:col: FIELD: what" for the value at the JSON pointer.
  [[noreturn]] void fail(const std::string& pointer, const std::string& what) const;
  float number(const nlohmann::json& v, const std::string& pointer) const;
  // An array of n numbers.
  void numbers(const nlohmann::json& v, const std::string& pointer, float* out, std::size_t n) const;

 private:
  std::string path_, text_;
  nlohmann::json doc_;
  JsonLocator where_;
};

}  // namespace pl
