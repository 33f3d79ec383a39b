/*
 * Derives data from a mesh's arrays: smooth normals, the bounding box, and the index ranges a
 * camera needs to draw. Methods that rewrite the arrays end with markChanged(), and the new
 * version number makes bounds() work out its cached box again.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

namespace pl {

void Mesh::clear() {
  positions.clear();
  normals.clear();
  colors.clear();
  uvs.clear();
  indices.clear();
  blendShapes.clear();
  cullRanges.clear();
  markChanged();
}

void Mesh::recalculateNormals() {
  normals.assign(positions.size(), Vec3(0.0f));
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // A triangle with an index past the positions is skipped, which keeps the reads and sums
    // inside the arrays.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // The cross product's length is twice the triangle's area, so larger faces weigh more.
    const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float len = glm::length(n);
    // Vertices without a triangle, or whose sum is zero, point up instead of dividing by zero.
    n = len > 0.0f ? n / len : Vec3(0.0f, 1.0f, 0.0f);
  }
  markChanged();
}

// Walks the runs in index order, adding the gaps between them. With 12 indices and one run over 3
// to 5, a hidden run gives {0, 3} and {6, 6}; a visible one merges into {0, 12}.
void Mesh::rangesSeenFrom(const Vec4& eye, const Frustum* view, std::vector<IndexRange>& out,
                          const ViewReach* reach) const {
  const std::size_t end = indices.size(), mine = out.size();
  auto add = [&](std::size_t from, std::size_t to) {
    to = std::min(to, end);
    if (from >= to) return;
    // Ranges that were in out before this call are never extended.
    if (out.size() > mine && out.back().first + out.back().count == from)
      out.back().count += static_cast<std::uint32_t>(to - from);
    else out.push_back(IndexRange{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)});
  };
  std::size_t at = 0;  // indices before this are decided
  const Vec3 eyeXyz(eye);
  for (const CullRange& r : cullRanges) {
    const std::size_t first = r.firstIndex, last = first + r.indexCount;
    add(at, first);
    // Scaling the offset by eye.w avoids a division: at w = 0 the test becomes dot > 0, on
    // direction alone.
    const bool facing = r.normal == Vec3(0.0f) || glm::dot(r.normal, eyeXyz) > r.offset * eye.w;
    const bool inView = !view || r.bounds.empty() || view->classify(r.bounds) != Frustum::Outside;
    if (facing && inView && (!reach || r.bounds.empty() || reach->reaches(r.bounds))) add(std::max(first, at), last);
    at = std::max(at, last);
  }
  add(at, end);
}

const Bounds& Mesh::bounds() const {
  if (boundsVersion_ != version_) {
    Bounds b;
    if (!positions.empty()) {
      // Starting from a real position keeps the origin out of the box.
      b.min = b.max = positions.front();
      for (const Vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
      }
    }
    bounds_ = b;
    boundsVersion_ = version_;
  }
  return bounds_;
}

}  // namespace pl
