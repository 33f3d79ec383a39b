#include "voxel/render/FaceGroups.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace VoxelEngine {
namespace {

constexpr std::uint8_t kOther = 6;      // after the six directions: 2 * axis, + 1 when negative
constexpr std::size_t kGroups = 7 * 8;  // a direction (or kOther) times 8, plus the eighth

// The direction a triangle's face looks, or kOther.
std::uint8_t DirectionOf(const pl::Mesh& mesh, const std::uint32_t* tri) {
  const pl::Vec3 n = mesh.normals[tri[0]];
  if (mesh.normals[tri[1]] != n || mesh.normals[tri[2]] != n) return kOther;
  for (int axis = 0; axis < 3; ++axis) {
    const float along = n[axis];
    if ((along != 1.0f && along != -1.0f) || n[(axis + 1) % 3] != 0.0f || n[(axis + 2) % 3] != 0.0f) continue;
    const float plane = mesh.positions[tri[0]][axis];
    if (mesh.positions[tri[1]][axis] != plane || mesh.positions[tri[2]][axis] != plane) return kOther;
    return static_cast<std::uint8_t>(2 * axis + (along < 0.0f ? 1 : 0));
  }
  return kOther;
}

}  // namespace

void GroupFacesByDirection(pl::Mesh& mesh) {
  mesh.cullRanges.clear();
  const std::size_t vertices = mesh.positions.size(), triangles = mesh.indices.size() / 3;
  auto perVertex = [vertices](std::size_t n) { return n == 0 || n == vertices; };
  if (mesh.normals.size() != vertices || !perVertex(mesh.colors.size()) || !perVertex(mesh.uvs.size()) ||
      !mesh.blendShapes.empty() || triangles == 0)
    return;
  for (std::uint32_t i : mesh.indices)
    if (i >= vertices) return;

  // The eighths meet at the vertex coordinates nearest the box's middle: grid lines of a voxel
  // mesh, which no face crosses, so both triangles of a face are in one eighth.
  const pl::Vec3 centre = mesh.bounds().center();
  pl::Vec3 middle = mesh.positions.front();
  for (const pl::Vec3& p : mesh.positions)
    for (int axis = 0; axis < 3; ++axis)
      if (std::abs(p[axis] - centre[axis]) < std::abs(middle[axis] - centre[axis])) middle[axis] = p[axis];
  std::vector<std::uint8_t> group(triangles);
  std::array<std::size_t, kGroups> count{};
  std::array<pl::Bounds, kGroups> box{};
  std::array<float, kGroups> nearest;  // the least dot(normal, p) over a group's faces
  nearest.fill(std::numeric_limits<float>::infinity());
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::uint32_t* tri = &mesh.indices[3 * t];
    const pl::Vec3 centre = (mesh.positions[tri[0]] + mesh.positions[tri[1]] + mesh.positions[tri[2]]) / 3.0f;
    const std::uint8_t d = DirectionOf(mesh, tri);
    const std::uint8_t g = static_cast<std::uint8_t>(8 * d + (centre.x >= middle.x ? 1 : 0) +
                                                     (centre.y >= middle.y ? 2 : 0) + (centre.z >= middle.z ? 4 : 0));
    group[t] = g;
    ++count[g];
    for (int k = 0; k < 3; ++k) box[g].encapsulate(mesh.positions[tri[k]]);
    if (d != kOther) {
      const float along = (d & 1) ? -mesh.positions[tri[0]][d / 2] : mesh.positions[tri[0]][d / 2];
      if (along < nearest[g]) nearest[g] = along;
    }
  }

  std::array<std::size_t, kGroups> at{};  // where each group's next triangle goes, in indices
  for (std::size_t g = 1; g < kGroups; ++g) at[g] = at[g - 1] + 3 * count[g - 1];
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (count[g] == 0) continue;
    const std::size_t d = g / 8;
    pl::Vec3 normal(0.0f);
    if (d != kOther) normal[static_cast<int>(d / 2)] = (d & 1) ? -1.0f : 1.0f;
    mesh.cullRanges.push_back(pl::Mesh::CullRange{static_cast<std::uint32_t>(at[g]),
                                                  static_cast<std::uint32_t>(3 * count[g]), normal,
                                                  d != kOther ? nearest[g] : 0.0f, box[g]});
  }
  pl::MeshArray<std::uint32_t> grouped(mesh.indices.size());
  for (std::size_t t = 0; t < triangles; ++t) {
    std::size_t& to = at[group[t]];
    for (std::size_t k = 0; k < 3; ++k) grouped[to + k] = mesh.indices[3 * t + k];
    to += 3;
  }
  // A last partial triangle stays last; the renderer never draws it.
  for (std::size_t i = 3 * triangles; i < mesh.indices.size(); ++i) grouped[i] = mesh.indices[i];

  // The vertices in the order the grouped triangles first use them, so each range's vertices
  // are together: a driver may process every vertex between a draw's lowest and highest index.
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> renumbered(vertices, kUnused), order;
  order.reserve(vertices);
  for (std::uint32_t& i : grouped) {
    if (renumbered[i] == kUnused) {
      renumbered[i] = static_cast<std::uint32_t>(order.size());
      order.push_back(i);
    }
    i = renumbered[i];
  }
  for (std::uint32_t v = 0; v < vertices; ++v)
    if (renumbered[v] == kUnused) order.push_back(v);
  auto reorder = [&order](auto& values) {
    if (values.empty()) return;
    std::remove_reference_t<decltype(values)> moved(values.size());
    for (std::size_t k = 0; k < order.size(); ++k) moved[k] = values[order[k]];
    values.swap(moved);
  };
  reorder(mesh.positions);
  reorder(mesh.normals);
  reorder(mesh.colors);
  reorder(mesh.uvs);
  mesh.indices.swap(grouped);
  mesh.markChanged();
}

}  // namespace VoxelEngine
