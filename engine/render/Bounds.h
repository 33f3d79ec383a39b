#pragma once
// An axis-aligned box in a mesh's own space, as the renderer culls by it.
#include <algorithm>

#include "engine/core/Math.h"

namespace pl {

struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{-1.0f};  // min > max: the empty box (a mesh without vertices)

  bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  void encapsulate(const Vec3& p) {
    if (empty()) {
      min = max = p;
      return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool operator==(const Bounds& o) const { return min == o.min && max == o.max; }
};

}  // namespace pl
