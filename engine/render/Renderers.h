#pragma once
// [SECTION] Renderers: components that hand meshes to cameras
// Each renderer has a material (shared with others, or a private copy), a layer (0..31, matched
// against a camera's culling mask) and a sorting order (within a render queue). A camera asks every
// enabled renderer on an active object for its draw items once per camera per frame.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace pl {

class Renderer : public Component {
 public:
  static void describe(Describe<Renderer>& d);

  AssetRef<Material> material;  // optional; a renderer without one uses its class's default
  int layer = 0;
  int sortingOrder = 0;

  // The material drawn with: shared with every renderer that holds it.
  std::shared_ptr<Material> sharedMaterial() const;
  void setSharedMaterial(std::shared_ptr<Material> m);
  // A private copy of the shared material, made on first call; it then becomes the shared one.
  Material* instanceMaterial();

  virtual void collect(std::vector<DrawItem>& out) = 0;

 protected:
  virtual std::shared_ptr<Material> defaultMaterial() const;
  // Appends mesh with this renderer's material, layer and order, and returns the item (null when
  // there is no material to draw with).
  DrawItem* emit(std::vector<DrawItem>& out, const Mesh& mesh, const Mat4& model);

 private:
  bool instanced_ = false;
};

// Holds the mesh a MeshRenderer on the same object draws, and optionally a coarser one that
// perspective cameras draw instead when they are at least farMeshDistance from every point of
// mesh's world-space box (its bounds under the object's localToWorld), and one between the two
// drawn the same way from midMeshDistance on.
class MeshFilter : public Component {
  PL_COMPONENT(MeshFilter)
 public:
  static void describe(Describe<MeshFilter>& d);
  void check(SceneCheck& check) const override;
  AssetRef<Mesh> mesh;           // optional
  AssetRef<Mesh> farMesh;        // optional
  float farMeshDistance = 0.0f;  // world units; 0: farMesh is never drawn
  AssetRef<Mesh> midMesh;        // optional
  float midMeshDistance = 0.0f;  // world units; 0: midMesh is never drawn
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh.asset; }
  void setMesh(std::shared_ptr<Mesh> m) {
    mesh.asset = std::move(m);
    mesh.path.clear();
  }
  const std::shared_ptr<Mesh>& sharedFarMesh() const { return farMesh.asset; }
  void setFarMesh(std::shared_ptr<Mesh> m) {
    farMesh.asset = std::move(m);
    farMesh.path.clear();
  }
  const std::shared_ptr<Mesh>& sharedMidMesh() const { return midMesh.asset; }
  void setMidMesh(std::shared_ptr<Mesh> m) {
    midMesh.asset = std::move(m);
    midMesh.path.clear();
  }
};

class MeshRenderer : public Renderer {
  PL_COMPONENT(MeshRenderer)
 public:
  static void describe(Describe<MeshRenderer>& d);
  void collect(std::vector<DrawItem>& out) override;
  void check(SceneCheck& check) const override;
};

// Draws its mesh deformed by its blend-shape weights (0..100, one per blend shape).
class SkinnedMeshRenderer : public Renderer {
  PL_COMPONENT(SkinnedMeshRenderer)
 public:
  static void describe(Describe<SkinnedMeshRenderer>& d);
  AssetRef<Mesh> sharedMesh;
  std::vector<float> blendShapeWeights;

  int blendShapeCount() const;
  float getBlendShapeWeight(int index) const;
  void setBlendShapeWeight(int index, float weight);  // ignored outside the mesh's blend shapes
  void setMesh(std::shared_ptr<Mesh> m) {
    sharedMesh.asset = std::move(m);
    sharedMesh.path.clear();
  }
  // The mesh as last deformed (for tests and tools).
  const Mesh& deformedMesh();
  void collect(std::vector<DrawItem>& out) override;

 private:
  Mesh deformed_;
  const Mesh* lastBase_ = nullptr;
  std::uint64_t lastVersion_ = 0;
  std::vector<float> lastWeights_;
};

// A textured quad the size of the sprite (pixels / pixelsPerUnit), centred, tinted by color.
class SpriteRenderer : public Renderer {
  PL_COMPONENT(SpriteRenderer)
 public:
  static void describe(Describe<SpriteRenderer>& d);
  AssetRef<Texture2D> sprite;  // optional: no sprite draws nothing
  Color color{1, 1, 1, 1};
  float pixelsPerUnit = 100.0f;
  bool flipX = false, flipY = false;

  void setSprite(std::shared_ptr<Texture2D> s) {
    sprite.asset = std::move(s);
    sprite.path.clear();
  }
  void collect(std::vector<DrawItem>& out) override;

 protected:
  std::shared_ptr<Material> defaultMaterial() const override;

 private:
  Mesh quad_;
  std::shared_ptr<Material> perSprite_;  // the default material with this sprite as _MainTex
  Texture2D* builtFor_ = nullptr;
  Color builtColor_{-1, -1, -1, -1};
  Vec2 builtSize_{-1.0f};
  bool builtFlipX_ = false, builtFlipY_ = false;
};

enum class ShapeKind { Polygon, Polyline, Disc, RoundedRect };

// Flat 2D shapes in the object's xy plane, in one colour: walls, markers, hints, particles.
class ShapeRenderer : public Renderer {
  PL_COMPONENT(ShapeRenderer)
 public:
  static void describe(Describe<ShapeRenderer>& d);
  ShapeKind shape = ShapeKind::Polygon;
  std::vector<Vec2> points;  // Polygon, Polyline
  float width = 0.1f;        // Polyline
  bool closed = true;        // Polyline
  float radius = 0.5f;       // Disc; corner radius of RoundedRect
  int segments = 32;         // Disc; per corner for RoundedRect (a quarter of it)
  Vec2 size{1.0f, 1.0f};     // RoundedRect
  Color color{1, 1, 1, 1};

  const Mesh& mesh();  // rebuilt when a field changed
  void collect(std::vector<DrawItem>& out) override;

 protected:
  std::shared_ptr<Material> defaultMaterial() const override;

 private:
  struct Built {
    ShapeKind shape = ShapeKind::Polygon;
    std::vector<Vec2> points;
    float width = -1, radius = -1;
    bool closed = false;
    int segments = -1;
    Vec2 size{-1.0f};
    Color32 color{};
    bool operator==(const Built& o) const {
      return shape == o.shape && points == o.points && width == o.width && radius == o.radius && closed == o.closed &&
             segments == o.segments && size == o.size && color == o.color;
    }
  };
  Mesh mesh_;
  Built built_;
  bool hasMesh_ = false;
};

// A directional light along its object's forward axis. Parent it to a camera for a headlight.
// The first enabled light on an active object lights the frame (the lit vertex-colour shader).
class Light : public Component {
  PL_COMPONENT(Light)
 public:
  static void describe(Describe<Light>& d);
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;
  Color ambientColor{0.3f, 0.3f, 0.3f, 1.0f};
};

Color32 toColor32(const Color& c);

}  // namespace pl

PL_ENUM_NAMES(pl::ShapeKind, {pl::ShapeKind::Polygon, "Polygon"}, {pl::ShapeKind::Polyline, "Polyline"},
              {pl::ShapeKind::Disc, "Disc"}, {pl::ShapeKind::RoundedRect, "RoundedRect"});
