/*
 * Turns a material's JSON file into a Material, and describes the same format as a JSON Schema.
 * The two functions state the same rules separately, so a change to a key, a range or a property
 * form belongs in both. Loading finds the shader first, because constructing the Material fills in
 * the shader's defaults, which the file's properties then replace. Each failure is reported with
 * the JSON pointer of the offending value.
 */
#include "engine/core/AssetPath.h"
#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Material.h"
#include "engine/render/TextureCache.h"

namespace pl {

nlohmann::json Material::fileSchema() {
  using Json = nlohmann::json;
  // Shared by tiling and offset; loadAsset() passes the same limit when it reads them.
  const Json pair = {
      {"type", "array"},
      {"items", {{"type", "number"}, {"minimum", -limits::kMaterialTiling}, {"maximum", limits::kMaterialTiling}}},
      {"minItems", 2},
      {"maxItems", 2}};
  // The three alternatives match the three accepted branches of the property loop in loadAsset().
  // Json::array() forces an array, where a bare braced list of string-led pairs would become an
  // object.
  const Json property = {
      {"anyOf",
       Json::array({{{"type", "number"}},
                    {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 4}},
                    {{"type", "object"},
                     {"properties",
                      {{"texture",
                        {{"type", "string"}, {"minLength", 1}, {"description", "a PNG file below the asset folder"}}},
                       {"tiling", pair},
                       {"offset", pair}}},
                     {"required", Json::array({"texture"})},
                     {"additionalProperties", false}}})},
      {"description", "a float, a vector or colour of 2 to 4 numbers, or a texture with its tiling and offset"}};
  // Property names are free, so "additionalProperties" under "properties" holds the schema for
  // each value, while at the top level it is false and refuses unknown keys.
  return {
      {"type", "object"},
      {"description", "named shader properties over a shader"},
      {"properties",
       {{"shader", {{"type", "string"}, {"minLength", 1}, {"description", "a shader of the shader folder, by name"}}},
        {"renderQueue",
         {{"type", "integer"},
          {"minimum", 0},
          {"maximum", limits::kMaterialRenderQueue},
          {"default", 2000},
          {"description", "lower draws first; 3000 and up is blended geometry"}}},
        {"properties", {{"type", "object"}, {"additionalProperties", property}}}}},
      {"required", Json::array({"shader"})},
      {"additionalProperties", false}};
}

std::shared_ptr<Material> Material::loadAsset(const std::string& path) {
  const AssetFile f(path);
  const auto& doc = f.root();
  f.onlyKeys(doc, "", {"shader", "renderQueue", "properties"});
  // The contains() test has to come first: doc is const, and operator[] on a const object must not
  // be given a missing key.
  if (!doc.contains("shader") || !doc["shader"].is_string()) f.fail("/shader", "expected the name of a shader");
  std::string err;
  auto shader = Shader::find(doc["shader"].get<std::string>(), &err);
  if (!shader) f.fail("/shader", err);
  auto mat = std::make_shared<Material>(shader);
  // Without the key the queue keeps the class's default of 2000.
  if (doc.contains("renderQueue"))
    mat->renderQueue = f.integer(doc["renderQueue"], "/renderQueue", 0, limits::kMaterialRenderQueue);
  if (doc.contains("properties")) {
    const auto& props = doc["properties"];
    if (!props.is_object()) f.fail("/properties", "expected an object of named properties");
    for (const auto& [name, v] : props.items()) {
      // A '/' inside a property name would read as another level of the pointer, so the name goes
      // in as a single token.
      const std::string p = "/properties/" + jsonPointerToken(name);
      if (v.is_number()) {
        mat->setFloat(name, f.number(v, p));
      } else if (v.is_array() && v.size() >= 2 && v.size() <= 4) {
        // The branch admits 2 to 4 numbers, so they fit in n. A colour given as [1, 0.5, 0]
        // becomes (1, 0.5, 0, 0), with an alpha of 0.
        float n[4] = {0, 0, 0, 0};
        f.numbers(v, p, n, v.size());
        // Colours are given with 4 numbers; shorter vectors leave the rest at 0.
        mat->setVector(name, Vec4(n[0], n[1], n[2], n[3]));
      } else if (v.is_object() && v.contains("texture")) {
        f.onlyKeys(v, p, {"texture", "tiling", "offset"});
        if (!v["texture"].is_string()) f.fail(p + "/texture", "expected the path of a PNG file");
        std::string texPath;
        // A DataError from resolving the name is reported again through f.fail(), which ties it to
        // this property's place in the material file.
        try {
          texPath = resolveAssetName(renderAssetRoot(), v["texture"].get<std::string>());
        } catch (const DataError& e) { f.fail(p + "/texture", e.what()); }
        auto tex = TextureCache::assets().load(texPath, &err);
        if (!tex) f.fail(p + "/texture", err);
        mat->setTexture(name, tex);
        float t[2];
        // A missing tiling or offset leaves the slot's defaults, 1 and 0, so the texture is
        // neither scaled nor shifted.
        if (v.contains("tiling")) {
          f.numbers(v["tiling"], p + "/tiling", t, 2, limits::kMaterialTiling);
          mat->setTextureScale(name, {t[0], t[1]});
        }
        if (v.contains("offset")) {
          f.numbers(v["offset"], p + "/offset", t, 2, limits::kMaterialTiling);
          mat->setTextureOffset(name, {t[0], t[1]});
        }
      } else {
        f.fail(p, "expected a number, 2 to 4 numbers, or {\"texture\": path}");
      }
    }
  }
  return mat;
}

}  // namespace pl
