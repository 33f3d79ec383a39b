#pragma once
// Camera geometry without GL: view and projection matrices and the screen/world conversions.
// A camera looks along its local +z with +y up (a 2D scene sits in the xy plane in front of a
// camera at negative z). Screen points are pixels from the bottom-left of the target; their z is
// the distance in front of the camera along its forward axis.
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pl {

struct CameraView {
  Vec3 position{0.0f, 0.0f, -10.0f};
  Quat rotation = identityQuat();
  bool orthographic = true;
  float orthographicSize = 5.0f;  // half the view height in world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  FloatRect pixelRect{0, 0, 1, 1};  // where on the target it draws

  float aspect() const { return pixelRect.height > 0 ? pixelRect.width / pixelRect.height : 1.0f; }
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;

  Vec3 worldToScreenPoint(const Vec3& world) const;
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  // Viewport points run from (0, 0) at the rectangle's bottom-left to (1, 1) at its top-right.
  Vec3 worldToViewportPoint(const Vec3& world) const;
  Vec3 viewportToWorldPoint(const Vec3& viewport) const;
};

}  // namespace pl
