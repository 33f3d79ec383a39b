#pragma once
// Reading the renderer's JSON asset files (meshes, materials) with positions for error messages.
// They are outside files as scene files are, parsed by the same bounded reader (DataJson.h).
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLocator.h"

namespace pl {

// The folder that asset names inside asset files (a material's textures) are relative to, by
// the rule of AssetPath.h.
void setRenderAssetRoot(const std::string& dir);
const std::string& renderAssetRoot();

class AssetFile {
 public:
  // Throws DataError ("file:line:col: invalid JSON ...") when the file is missing or malformed,
  // gives a key twice in one object, nests too deep or holds a number out of range.
  explicit AssetFile(const std::string& path);
  ~AssetFile();
  AssetFile(const AssetFile&) = delete;
  AssetFile& operator=(const AssetFile&) = delete;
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
  // An object with none but the known keys: a misspelt key would otherwise be dropped unseen.
  void onlyKeys(const nlohmann::json& object, const std::string& pointer,
                std::initializer_list<const char*> known) const;

 private:
  std::string path_, text_;
  nlohmann::json doc_;
  JsonLocator where_;
};

}  // namespace pl
