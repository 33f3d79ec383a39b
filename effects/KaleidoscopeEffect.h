#pragma once
// Kaleidoscopes on a camera. Both mirror one region of the camera's picture into a fan of wedges
// (Circle), a hexagon of equilateral triangles (Triangle60Tiling) or a square of right isosceles
// triangles (Triangle90Tiling), drawn as immediate-mode triangles over a black clear.
//   KaleidoscopeEffect       an image effect: reads the camera's image, fills the next image.
//   KaleidoscopeIndieEffect  a post-render hook: copies the camera's pixels into a texture of its
//                            own and draws the pattern back over the same target.
// Each class keeps one drawing material for all its instances, made lazily from the `shader` of
// the first instance that draws; disabling any instance destroys it (the next frame remakes it).
#include <memory>
#include <vector>

#include "effects/KaleidoscopeGeometry.h"
#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace game {

// Fields both classes share; the pattern is read through Params().
struct KaleidoscopeSettings {
  int number = 6;
  pl::Vec2 center{0.5f, 0.5f};
  float radius = 0.5f;
  float angle = 0.0f;
  float scale = 1.0f;
  // Optional: without one the stock "Kaleidoscope" shader draws.
  pl::AssetRef<pl::Shader> shader;
};

class KaleidoscopeEffect : public pl::Component, public pl::ImageEffect, public KaleidoscopeSettings {
  PL_COMPONENT(KaleidoscopeEffect)
 public:
  enum class EffectType { Circle = 0, Triangle60Tiling = 1, Triangle90Tiling = 2 };
  static void describe(pl::Describe<KaleidoscopeEffect>& d);

  EffectType effectType = EffectType::Circle;

  void onRenderImage(pl::RenderTexture& source, pl::RenderTexture& destination) override;
  // The pattern for a target of the given aspect (height / width).
  KaleidoscopeParams Params(float aspect) const;

  // The class-wide drawing material of the current engine (null until a frame needs it, and
  // after a disable). Each engine has its own: it holds GPU objects of that engine's renderer.
  static std::shared_ptr<pl::Material> material();

  void check(pl::SceneCheck& check) const override;

 protected:
  void onDisable() override;

 private:
  std::shared_ptr<pl::Material>& m_Material() const;  // this engine's class-wide material
  std::vector<KaleidoscopeVertex> vertices_;          // reused every frame
};

class KaleidoscopeIndieEffect : public pl::Component, public pl::PostRenderHook, public KaleidoscopeSettings {
  PL_COMPONENT(KaleidoscopeIndieEffect)
 public:
  enum class EffectType { Circle = 0, Triangle60Tiling = 1, Triangle90Tiling = 2 };
  static void describe(pl::Describe<KaleidoscopeIndieEffect>& d);

  EffectType effectType = EffectType::Circle;

  void onPostRender() override;
  KaleidoscopeParams Params(float aspect) const;

  static std::shared_ptr<pl::Material> material();
  // Copy of the camera's pixels, kept while the camera's rounded pixel size stays the same.
  const std::shared_ptr<pl::Texture2D>& cachedTexture() const { return cachedTexture_; }
  // Makes sure cachedTexture has the rectangle's size rounded to whole pixels.
  void FitCachedTexture(const pl::FloatRect& rect);

  void check(pl::SceneCheck& check) const override;

 protected:
  void onDisable() override;

 private:
  std::shared_ptr<pl::Material>& m_Material() const;  // this engine's class-wide material
  std::shared_ptr<pl::Texture2D> cachedTexture_;
  std::vector<KaleidoscopeVertex> vertices_;
};

// Emits the triangles as one immediate-mode triangle list (texture coordinate before each vertex).
void drawKaleidoscopeTriangles(const std::vector<KaleidoscopeVertex>& vertices);

}  // namespace game

PL_ENUM_NAMES(game::KaleidoscopeEffect::EffectType, {game::KaleidoscopeEffect::EffectType::Circle, "Circle"},
              {game::KaleidoscopeEffect::EffectType::Triangle60Tiling, "Triangle60Tiling"},
              {game::KaleidoscopeEffect::EffectType::Triangle90Tiling, "Triangle90Tiling"});
PL_ENUM_NAMES(game::KaleidoscopeIndieEffect::EffectType, {game::KaleidoscopeIndieEffect::EffectType::Circle, "Circle"},
              {game::KaleidoscopeIndieEffect::EffectType::Triangle60Tiling, "Triangle60Tiling"},
              {game::KaleidoscopeIndieEffect::EffectType::Triangle90Tiling, "Triangle90Tiling"});
