#include "engine/render/AssetFiles.h"

#include <fstream>
#include <iterator>

#include "engine/core/DataError.h"
#include "engine/core/FileText.h"

namespace pl {

namespace {
std::string& assetRoot() {
  static std::string root =
#ifdef POLYLOOP_DEFAULT_ASSET_DIR
      POLYLOOP_DEFAULT_ASSET_DIR;
#else
      "assets";
#endif
  return root;
}
}  // namespace

void setRenderAssetRoot(const std::string& dir) { assetRoot() = dir; }
const std::string& renderAssetRoot() { return assetRoot(); }

AssetFile::AssetFile(const std::string& path) : path_(path) {
  FileText file = readFileText(path);
  if (!file.ok()) throw DataError(path + ": " + file.problem());
  text_ = std::move(file.text);
  try {
    doc_ = nlohmann::json::parse(text_);
  } catch (const nlohmann::json::parse_error& e) {
    const TextPosition p = JsonLocator::positionOf(text_, e.byte > 0 ? e.byte - 1 : 0);
    throw DataError(path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": invalid JSON");
  }
  where_ = JsonLocator(text_);
  if (!doc_.is_object()) fail("", "expected a JSON object");
}

void AssetFile::fail(const std::string& pointer, const std::string& what) const {
  const TextPosition p = where_.find(pointer);
  std::string field = pointer.empty() ? std::string("document") : pointer.substr(1);
  throw DataError(path_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + field + ": " + what);
}

float AssetFile::number(const nlohmann::json& v, const std::string& pointer) const {
  if (!v.is_number()) fail(pointer, "expected a number, got " + v.dump());
  return v.get<float>();
}

void AssetFile::numbers(const nlohmann::json& v, const std::string& pointer, float* out, std::size_t n) const {
  if (!v.is_array() || v.size() != n) fail(pointer, "expected an array of " + std::to_string(n) + " numbers, got " + v.dump());
  for (std::size_t i = 0; i < n; ++i) out[i] = number(v[i], pointer + "/" + std::to_string(i));
}

}  // namespace pl
