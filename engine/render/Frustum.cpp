#include "engine/render/Frustum.h"

#include <cmath>

namespace pl {

Frustum::Frustum(const Mat4& clipFromLocal) : clip_(clipFromLocal) {
  const Mat4& m = clipFromLocal;
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 x = row(0), y = row(1), z = row(2), w = row(3);
  planes_ = {w + x, w - x, w + y, w - y, w + z, w - z};
}

Frustum::Side Frustum::classify(const Bounds& box) const {
  if (box.empty()) return Outside;
  const Vec3 c = box.center(), e = box.extents();
  Side side = Inside;
  for (const Vec4& p : planes_) {
    const Vec3 n(p);
    const float d = glm::dot(n, c) + p.w;
    const float r = glm::dot(glm::abs(n), e);
    if (d + r < 0.0f) return Outside;
    if (d - r < 0.0f) side = Across;
  }
  return side;
}

bool Frustum::intersects(const Bounds& box) const {
  const Side side = classify(box);
  return side == Inside || (side == Across && !separatedByAxes(box));
}

bool Frustum::separatedByAxes(const Bounds& box) const {
  // The corners in the mesh's space, in double: far corners of a long perspective volume lose
  // too much in float through the inverse. A matrix without an inverse (a zero scale) gives no
  // corners; the plane test's answer then stands.
  const glm::dmat4 inv = glm::inverse(glm::dmat4(clip_));
  std::array<glm::dvec3, 8> corner;
  for (int i = 0; i < 8; ++i) {
    const glm::dvec4 ndc((i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0, 1.0);
    const glm::dvec4 v = inv * ndc;
    if (!(std::abs(v.w) > 1e-300) || !std::isfinite(v.x + v.y + v.z + v.w)) return false;
    corner[static_cast<std::size_t>(i)] = glm::dvec3(v) / v.w;
  }
  const glm::dvec3 c(box.center()), e(box.extents());
  auto separates = [&](const glm::dvec3& axis) {
    const double r = std::abs(axis.x) * e.x + std::abs(axis.y) * e.y + std::abs(axis.z) * e.z;
    const double bc = glm::dot(axis, c);
    double lo = glm::dot(axis, corner[0]), hi = lo;
    for (std::size_t i = 1; i < 8; ++i) {
      const double d = glm::dot(axis, corner[i]);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    return bc + r < lo || bc - r > hi;
  };
  // Separating axes of two convex solids: the faces of each, and each edge of one crossed with
  // each edge of the other. The volume's edges run along four side edges and the two sides of
  // its near face (the far face's sides are parallel to those).
  for (const Vec4& p : planes_)
    if (separates(glm::dvec3(p))) return true;
  const glm::dvec3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const glm::dvec3& a : boxAxes)
    if (separates(a)) return true;
  const glm::dvec3 edges[6] = {corner[1] - corner[0], corner[2] - corner[0], corner[4] - corner[0],
                               corner[5] - corner[1], corner[6] - corner[2], corner[7] - corner[3]};
  for (const glm::dvec3& a : boxAxes)
    for (const glm::dvec3& edge : edges) {
      const glm::dvec3 axis = glm::cross(a, edge);
      // Parallel edges give no axis.
      if (glm::dot(axis, axis) <= 1e-18 * glm::dot(edge, edge)) continue;
      if (separates(axis)) return true;
    }
  return false;
}

}  // namespace pl
