#pragma once
// How far a camera sees: a sphere around its eye, for cameras that leave out what lies wholly
// beyond their far clip distance (Camera::sphericalFarCulling). The far plane alone keeps what is
// off to the sides of the view beyond that distance, up to the volume's far corners; a scene whose
// fog is full at the far distance draws all of that in the fog's colour, for nothing. Cameras
// also measure by it which of a mesh's two levels of detail to draw (DrawItem::farMesh).
#include <cmath>
#include <limits>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace pl {

struct ViewReach {
  Mat4 worldFromMesh{1.0f};  // the mesh's model matrix
  Vec3 eye{0.0f};            // in world space
  float distance = 0.0f;

  // The square of the distance from the eye to the nearest point of the box (in the mesh's
  // space), measured by the world-space box around it: a rotated box seems a little nearer than
  // it is, never farther. An empty box has no point near: infinity.
  float nearestDistanceSq(const Bounds& box) const {
    if (box.empty()) return std::numeric_limits<float>::infinity();
    const Vec3 center = Vec3(worldFromMesh * Vec4(box.center(), 1.0f));
    const Vec3 e = box.extents();
    Vec3 half{0.0f};
    for (int c = 0; c < 3; ++c)
      half += Vec3(std::abs(worldFromMesh[c][0]), std::abs(worldFromMesh[c][1]), std::abs(worldFromMesh[c][2])) * e[c];
    const Vec3 outside = glm::max(glm::abs(eye - center) - half, Vec3(0.0f));
    return glm::dot(outside, outside);
  }

  // False iff every point of the box (in the mesh's space) is farther than distance from the eye,
  // as nearestDistanceSq measures it: a rotated box is kept a little longer than it needs to be,
  // never dropped early. An empty box never reaches.
  bool reaches(const Bounds& box) const { return !box.empty() && nearestDistanceSq(box) <= distance * distance; }
};

}  // namespace pl
