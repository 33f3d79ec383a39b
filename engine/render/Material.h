#pragma once
// Named properties over a shader: floats, colours, vectors and textures (each with a tiling and an
// offset). Renderers hold a shared_ptr: several may share one material, or one may own a copy
// (Material is copyable; a copy shares the textures and the shader but not the property values).
// Material files (materials/*.json) are written as docs/FORMATS.md describes.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace pl {

class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  // As a scene-data asset: a JSON file {"shader": NAME, "renderQueue": N, "properties": {...}}
  // where a property is a number, an array of 2 to 4 numbers (vector or colour), or
  // {"texture": PATH, "tiling": [x, y], "offset": [x, y]}. Throws DataError naming file and line.
  static constexpr const char* kAssetType = "material";
  static std::shared_ptr<Material> loadAsset(const std::string& path);
  // The JSON Schema of a material file, for the data schema.
  static nlohmann::json fileSchema();
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void setShader(std::shared_ptr<Shader> shader);

  // Uniform names: a float or vector property NAME is the uniform NAME; a texture NAME is the
  // sampler NAME plus the vec4 NAME_ST (tiling in xy, offset in zw).
  void setFloat(const std::string& name, float v);
  void setColor(const std::string& name, const Color& c);
  void setVector(const std::string& name, const Vec4& v);
  void setTexture(const std::string& name, std::shared_ptr<Texture> tex);
  // By reference (an image effect's source): shares ownership when the texture is held by a
  // shared_ptr, else refers to it without owning it, and the caller keeps it alive while in use.
  void setTexture(const std::string& name, Texture& tex);
  void setTextureScale(const std::string& name, const Vec2& tiling);
  void setTextureOffset(const std::string& name, const Vec2& offset);

  // Unset properties read as 0 (colours and vectors all 0), tiling as 1, offset as 0, texture as null.
  float getFloat(const std::string& name) const;
  Color getColor(const std::string& name) const;
  Vec4 getVector(const std::string& name) const;
  std::shared_ptr<Texture> getTexture(const std::string& name) const;
  Vec2 getTextureScale(const std::string& name) const;
  Vec2 getTextureOffset(const std::string& name) const;
  bool hasProperty(const std::string& name) const;

  // "_MainTex" and "_Color", the names every stock shader uses.
  void setMainTexture(std::shared_ptr<Texture> tex) { setTexture("_MainTex", std::move(tex)); }
  void setMainTexture(Texture& tex) { setTexture("_MainTex", tex); }
  std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
  void setColor(const Color& c) { setColor("_Color", c); }
  Color color() const { return getColor("_Color"); }

  RenderState renderState;  // starts as the shader's
  int renderQueue = 2000;   // lower draws first; 3000 and up is blended geometry

  // Makes the program current and uploads every property it declares ("activate the pass").
  // False when the shader cannot be used (no GL, or it failed to build).
  bool setPass();

 private:
  struct TextureSlot {
    std::shared_ptr<Texture> texture;
    Vec2 tiling{1.0f, 1.0f};
    Vec2 offset{0.0f, 0.0f};
  };
  std::shared_ptr<Shader> shader_;
  std::map<std::string, Vec4> values_;  // floats in x
  std::map<std::string, TextureSlot> textures_;
};

}  // namespace pl
