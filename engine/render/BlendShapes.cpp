/*
 * Computes a deformed copy of a mesh on the CPU. It first brings the output's topology in line
 * with the base, then restarts positions and normals from the base, so weights never build up from
 * call to call. The weighted offsets of each shape are added on top, and the output is marked
 * changed at the end. base and out must be different meshes, since out's arrays are assigned from
 * base's.
 */
#include "engine/render/BlendShapes.h"

#include <algorithm>

namespace pl {

void applyBlendShapes(const Mesh& base, const std::vector<float>& weights, Mesh& out) {
  const std::size_t n = base.positions.size();
  // The index counts are compared before std::equal, which reads as many base indices as out has.
  if (out.positions.size() != n || out.indices.size() != base.indices.size() || out.uvs.size() != base.uvs.size() ||
      out.colors.size() != base.colors.size() ||
      !std::equal(out.indices.begin(), out.indices.end(), base.indices.begin())) {
    out.indices = base.indices;
    out.colors = base.colors;
    out.uvs = base.uvs;
  }
  out.positions.assign(base.positions.begin(), base.positions.end());
  out.normals.assign(base.normals.begin(), base.normals.end());
  bool normalsMoved = false;
  for (std::size_t s = 0; s < base.blendShapes.size() && s < weights.size(); ++s) {
    // Weights are not clamped: 50 adds half of each offset, 150 one and a half, and -100 subtracts
    // it.
    const float w = weights[s] / 100.0f;
    if (w == 0.0f) continue;
    const Mesh::BlendShape& shape = base.blendShapes[s];
    const std::size_t np = std::min(n, shape.deltaPositions.size());
    for (std::size_t i = 0; i < np; ++i) out.positions[i] += shape.deltaPositions[i] * w;
    const std::size_t nn = std::min(out.normals.size(), shape.deltaNormals.size());
    for (std::size_t i = 0; i < nn; ++i) out.normals[i] += shape.deltaNormals[i] * w;
    normalsMoved |= nn > 0;
  }
  if (normalsMoved)
    for (Vec3& v : out.normals) {
      // A normal whose offsets cancel it to zero length stays zero, as dividing would give NaN.
      const float len = glm::length(v);
      if (len > 0.0f) v /= len;
    }
  out.markChanged();
}

}  // namespace pl
