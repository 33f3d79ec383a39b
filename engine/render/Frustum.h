#pragma once
// The view volume of a camera as the renderer culls with it: the six planes of a clip matrix
// (projection * view * model, OpenGL's -w <= x, y, z <= w) and the eight corners they bound.
// With the model matrix included, the volume is in the mesh's own space, so a mesh's bounds are
// tested as they are, exactly, whatever the object's rotation or scale.
#include <array>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace pl {

class Frustum {
 public:
  explicit Frustum(const Mat4& clipFromLocal);

  // True iff the box and the volume share a point (touching counts). Most boxes are settled by
  // the planes alone (wholly outside one, or inside all); a box across planes is settled by
  // separating axes, so one off a corner or an edge of the volume is not drawn. An empty box
  // never intersects.
  bool intersects(const Bounds& box) const;

  // The planes' answer alone, a quick first test: a box wholly outside one plane (Outside),
  // inside all six (Inside), or neither (Across: it may still miss the volume, off a corner). An
  // empty box is Outside.
  enum Side { Outside, Across, Inside };
  Side classify(const Bounds& box) const;

  // Inside when dot(xyz, p) + w >= 0: left, right, bottom, top, near, far.
  const std::array<Vec4, 6>& planes() const { return planes_; }

 private:
  bool separatedByAxes(const Bounds& box) const;

  Mat4 clip_;
  std::array<Vec4, 6> planes_;
};

}  // namespace pl
