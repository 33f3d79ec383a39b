/*
 * Loads one JSON asset file into memory and checks its values, reporting each failed check as a
 * DataError that names the file, line and column. The constructor reads and parses the text and
 * accepts only an object at the top. Callers then walk root() and pass each value to a checker
 * together with its JSON pointer, which serves to find the position for the message. The checkers
 * report through fail(), which throws, so code after a failed check never runs.
 */
#include "engine/render/AssetFiles.h"

#include <cmath>
#include <cstdint>

#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/FileText.h"
#include "engine/render/RenderContext.h"

namespace pl {

namespace {
// 10000 and 3.4e+38 rather than 10000.000000 and 340000000000000000000000000000000000000.000000.
std::string numberText(double v) {
  // The 1e15 bound also keeps the cast within long long; infinity fails it and takes the JSON
  // path.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return nlohmann::json(v).dump();
}
}  // namespace

void setRenderAssetRoot(const std::string& dir) { RenderContext::current("setRenderAssetRoot").assetRoot = dir; }
const std::string& renderAssetRoot() { return RenderContext::current("renderAssetRoot").assetRoot; }

AssetFile::AssetFile(const std::string& path) : path_(path) {
  FileText file = readFileText(path);
  if (!file.ok()) throw DataError(path + ": " + file.problem());
  text_ = std::move(file.text);
  doc_ = parseDataJson(text_, path, where_);
  if (!doc_.is_object()) {
    // A constructor that throws never runs its own destructor, so the document is released here
    // before fail().
    releaseJson(doc_);
    fail("", "expected a JSON object");
  }
}

AssetFile::~AssetFile() { releaseJson(doc_); }

void AssetFile::fail(const std::string& pointer, const std::string& what) const {
  const TextPosition p = where_.find(pointer);
  // Drops the leading slash: "/textures/0" is reported as "textures/0", and the empty pointer,
  // which means the root, as "document".
  std::string field = pointer.empty() ? std::string("document") : pointer.substr(1);
  throw DataError(path_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + field + ": " + what);
}

float AssetFile::number(const nlohmann::json& v, const std::string& pointer, double limit) const {
  if (!v.is_number()) fail(pointer, "expected a number, got " + v.dump());
  const double d = v.get<double>();
  // Written as a negated <= so that NaN, which fails every comparison, is rejected too.
  if (!(std::fabs(d) <= limit))
    fail(pointer, "expected a number from " + numberText(-limit) + " to " + numberText(limit) + ", got " + v.dump());
  return static_cast<float>(d);
}

int AssetFile::integer(const nlohmann::json& v, const std::string& pointer, int lo, int hi) const {
  // The range is tested as a double, before the narrowing casts, so a huge unsigned value cannot
  // wrap into range. 3.0 is refused, being stored as a float.
  if (!v.is_number_integer() || v.get<double>() < lo || v.get<double>() > hi)
    fail(pointer,
         "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
  return static_cast<int>(v.get<std::int64_t>());
}

void AssetFile::numbers(const nlohmann::json& v, const std::string& pointer, float* out, std::size_t n,
                        double limit) const {
  if (!v.is_array() || v.size() != n)
    fail(pointer, "expected an array of " + std::to_string(n) + " numbers, got " + v.dump());
  // Elements are written as they pass, so a bad third element throws with out[0] and out[1]
  // already changed.
  for (std::size_t i = 0; i < n; ++i) out[i] = number(v[i], pointer + "/" + std::to_string(i), limit);
}

void AssetFile::onlyKeys(const nlohmann::json& object, const std::string& pointer,
                         std::initializer_list<const char*> known) const {
  if (!object.is_object()) fail(pointer, "expected an object");
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (const char* k : known) found = found || key == k;
    if (found) continue;
    std::string list;
    for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    fail(pointer + "/" + jsonPointerToken(key), "unknown key \"" + key + "\" (known keys: " + list + ")");
  }
}

}  // namespace pl
