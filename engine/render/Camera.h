#pragma once
// [SECTION] Cameras and render hooks
// A camera draws the renderers whose layer is in its culling mask into its target (the screen, or
// a render texture) within its pixel rectangle, orthographic (size = half the view height) or
// perspective. Of those it draws only the meshes whose bounds (Mesh::bounds) meet its view volume
// (Frustum.h), and its reach with sphericalFarCulling, and no empty ones; of a mesh with cull
// ranges, only the ranges it does not leave out (Mesh::cullRanges). A perspective camera draws an
// item's far mesh instead of its mesh from the item's far distance on (DrawItem::farMesh).
// Opaque meshes go in scene order, or nearest first with opaqueFrontToBack; blended ones farthest
// first. Cameras draw in order of depth, lowest first. After drawing, the camera calls, on the
// components of its own object, in component order:
//   1. PostRenderHook::onPostRender(), with the camera's image as the current target and viewport;
//   2. ImageEffect::onRenderImage(source, destination) as a chain: each effect's destination is
//      the next one's source; the last destination is copied into the camera's target rectangle.
// Only enabled hook components take part.
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderState.h"
#include "engine/render/Texture.h"

namespace pl {

class Material;
class Mesh;

// An image effect: fills destination from source (both camera-sized render textures, owned by the
// camera and kept between frames; material.setMainTexture(source) may hold on to them).
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  virtual void onRenderImage(RenderTexture& source, RenderTexture& destination) = 0;
};

// Draws after its camera, into the camera's current target.
class PostRenderHook {
 public:
  virtual ~PostRenderHook() = default;
  virtual void onPostRender() = 0;
};

// One mesh to draw, as the renderers hand it to cameras.
struct DrawItem {
  const Mesh* mesh = nullptr;
  Material* material = nullptr;
  Mat4 model{1.0f};
  int layer = 0;
  int order = 0;  // sorting order among items of the same render queue
  // Drawn instead of mesh by a perspective camera whose eye is at least farDistance from every
  // point of mesh's world-space box (ViewReach::nearestDistanceSq; an empty mesh has no point
  // near, so its far mesh shows from anywhere); null: mesh at any distance.
  const Mesh* farMesh = nullptr;
  float farDistance = 0.0f;
  // The same between mesh and farMesh: drawn from midDistance on, nearer than farDistance when
  // there is a far mesh; null: no middle level.
  const Mesh* midMesh = nullptr;
  float midDistance = 0.0f;
};

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
  PL_COMPONENT(Camera)
 public:
  static void describe(Describe<Camera>& d);

  bool orthographic = true;
  float orthographicSize = 5.0f;
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Perspective only: also leaves out what lies wholly farther than farClipPlane from the eye, off
  // to the sides of the view, where the far plane alone reaches further (ViewReach.h). For scenes
  // whose fog is full at that distance, so what is left out would show in the fog's colour anyway.
  bool sphericalFarCulling = false;
  // Draws the opaque meshes (queues below 3000) of one queue and sorting order nearest first
  // instead of in scene order, so that what they hide fails the depth test before it is shaded:
  // the same picture where they test depth, in less time where much lies behind much. Off for
  // scenes that draw opaque meshes without a depth test, whose order is the picture.
  bool opaqueFrontToBack = false;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  float depth = 0.0f;
  int cullingMask = -1;               // bit n set: draws layer n
  Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the target

  // Output target: nullptr is the screen.
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void setTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }

  // The rectangle in pixels of the target (x, y from its bottom-left).
  FloatRect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // The camera's geometry now, camera-shake offset included.
  CameraView view() const;
  Vec3 worldToScreenPoint(const Vec3& world) const { return view().worldToScreenPoint(world); }
  Vec3 screenToWorldPoint(const Vec3& screen) const { return view().screenToWorldPoint(screen); }
  Vec3 worldToViewportPoint(const Vec3& world) const { return view().worldToViewportPoint(world); }
  Vec3 viewportToWorldPoint(const Vec3& vp) const { return view().viewportToWorldPoint(vp); }

  // Draws items (the frame's renderers) and runs the hooks. The render step calls it.
  void render(const std::vector<DrawItem>& items);

 private:
  std::shared_ptr<RenderTexture> target_;
  // Kept between frames (only resized), so effects cost no new GPU objects per frame.
  std::shared_ptr<RenderTexture> image_, ping_, pong_;
  // An item to draw and the mesh chosen for it (its own or its far one).
  struct Chosen {
    const DrawItem* item;
    const Mesh* mesh;
  };
  std::vector<Chosen> sorted_;
  std::vector<IndexRange> ranges_;
  std::vector<ImageEffect*> effects_;
  std::vector<PostRenderHook*> hooks_;
};

}  // namespace pl

PL_ENUM_NAMES(pl::CameraClearFlags, {pl::CameraClearFlags::SolidColor, "SolidColor"},
              {pl::CameraClearFlags::Depth, "Depth"}, {pl::CameraClearFlags::Nothing, "Nothing"});
