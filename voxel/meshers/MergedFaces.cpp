#include "voxel/meshers/MergedFaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "voxel/meshers/FaceCorners.h"
#include "voxel/meshers/FaceWriter.h"
#include "voxel/meshers/MeshBuilder.h"

namespace VoxelEngine {
namespace {

constexpr std::int32_t kCells = 32;   // -1..30 on each axis
constexpr std::int32_t kPlanes = 34;  // planes -1.5 .. 31.5

// A flat unit face on the grid: its direction, plane and cell, and its colour.
struct GridFace {
  std::int32_t d = 0, plane = 0, u = 0, v = 0;
  pl::Color32 color;
};

bool Whole(float f) { return static_cast<float>(static_cast<std::int32_t>(f)) == f; }

// Whether face q of the mesh is a flat unit face on the grid, and where: its four corners of one
// colour (checked first, as shaded faces are kept as they are anyway) and one normal along an
// axis, in one plane at a half, one voxel square.
bool FlatOnGrid(const pl::Mesh& m, std::size_t q, GridFace& out) {
  const pl::Color32 c = m.colors[4 * q];
  if (m.colors[4 * q + 1] != c || m.colors[4 * q + 2] != c || m.colors[4 * q + 3] != c) return false;
  const pl::Vec3& n = m.normals[4 * q];
  const std::int32_t axis = std::fabs(n.x) == 1.0f ? 0 : std::fabs(n.y) == 1.0f ? 1 : std::fabs(n.z) == 1.0f ? 2 : -1;
  if (axis < 0) return false;
  const std::int32_t u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
  const float plane = m.positions[4 * q][axis];
  float loU = m.positions[4 * q][u], hiU = loU, loV = m.positions[4 * q][v], hiV = loV;
  for (std::size_t j = 4 * q + 1; j < 4 * q + 4; ++j) {
    const pl::Vec3& p = m.positions[j];
    if (m.normals[j] != n || p[axis] != plane) return false;
    loU = std::min(loU, p[u]);
    hiU = std::max(hiU, p[u]);
    loV = std::min(loV, p[v]);
    hiV = std::max(hiV, p[v]);
  }
  if (hiU - loU != 1.0f || hiV - loV != 1.0f) return false;
  // Cell c spans c - 0.5 .. c + 0.5; planes lie at halves.
  const float cu = loU + 0.5f, cv = loV + 0.5f, cp = plane + 0.5f;
  if (std::fabs(cu) > 64.0f || std::fabs(cv) > 64.0f || std::fabs(cp) > 64.0f || !Whole(cu) || !Whole(cv) || !Whole(cp))
    return false;
  out.d = 2 * axis + (n[axis] > 0.0f ? 1 : 0);
  out.u = static_cast<std::int32_t>(cu) + 1;
  out.v = static_cast<std::int32_t>(cv) + 1;
  out.plane = static_cast<std::int32_t>(cp) + 1;
  out.color = c;
  return out.u >= 0 && out.u < kCells && out.v >= 0 && out.v < kCells && out.plane >= 0 && out.plane < kPlanes;
}

// Colours that merge: the same to 6 bits a channel (4 levels a step, where a step between two
// rectangles does not show; 5 bits make bands on a lit slope).
constexpr std::uint8_t kBinMask = 0xfc;

std::uint32_t Bin(pl::Color32 c) {
  return (static_cast<std::uint32_t>(c.r & kBinMask) << 24) | (static_cast<std::uint32_t>(c.g & kBinMask) << 16) |
         (static_cast<std::uint32_t>(c.b & kBinMask) << 8) | c.a;
}

}  // namespace

std::unique_ptr<pl::Mesh> MergeFlatFaces(const pl::Mesh& m) {
  auto out = std::make_unique<pl::Mesh>();
  const std::size_t faces = m.positions.size() / 4;
  bool quads = m.normals.size() == m.positions.size() && m.colors.size() == m.positions.size() &&
               m.indices.size() == faces * 6 && m.positions.size() % 4 == 0;
  // Each face's six indices its own four vertices, as the meshers write them.
  for (std::size_t i = 0; quads && i < m.indices.size(); ++i) quads = m.indices[i] / 4 == i / 6;
  if (!quads) {
    *out = m;
    out->cullRanges.clear();
    out->markChanged();
    return out;
  }
  out->positions.reserve(m.positions.size());
  out->normals.reserve(m.normals.size());
  out->colors.reserve(m.colors.size());
  out->indices.reserve(m.indices.size());
  FaceWriter writer(*out);
  // The faces kept as they are, and the flat ones by direction and plane.
  std::vector<GridFace> flat;
  std::vector<std::uint32_t> count(6 * kPlanes, 0);
  auto copy = [&](std::size_t q) {
    const std::uint32_t b = static_cast<std::uint32_t>(out->positions.size());
    for (std::size_t j = 4 * q; j < 4 * q + 4; ++j) {
      out->positions.push_back(m.positions[j]);
      out->normals.push_back(m.normals[j]);
      out->colors.push_back(m.colors[j]);
    }
    // The face's own two triangles, as offsets from its first vertex.
    for (std::size_t i = 6 * q; i < 6 * q + 6; ++i)
      out->indices.push_back(b + (m.indices[i] - static_cast<std::uint32_t>(4 * q)));
  };
  for (std::size_t q = 0; q < faces; ++q) {
    GridFace f;
    if (FlatOnGrid(m, q, f)) {
      flat.push_back(f);
      ++count[static_cast<std::size_t>(f.d * kPlanes + f.plane)];
    } else {
      copy(q);
    }
  }
  // Counting sort by direction and plane.
  std::vector<std::uint32_t> start(count.size() + 1, 0);
  for (std::size_t k = 0; k < count.size(); ++k) start[k + 1] = start[k] + count[k];
  std::vector<std::uint32_t> order(flat.size());
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < flat.size(); ++i)
      order[next[static_cast<std::size_t>(flat[i].d * kPlanes + flat[i].plane)]++] = i;
  }
  // Per plane a grid of the faces' indices (+1; 0: none), emptied again as rectangles take them.
  std::vector<std::uint32_t> grid(static_cast<std::size_t>(kCells * kCells), 0);
  auto at = [&](std::int32_t u, std::int32_t v) -> std::uint32_t& {
    return grid[static_cast<std::size_t>(u * kCells + v)];
  };
  for (std::size_t k = 0; k < count.size(); ++k) {
    if (count[k] == 0) continue;
    for (std::uint32_t i = start[k]; i < start[k + 1]; ++i) at(flat[order[i]].u, flat[order[i]].v) = order[i] + 1;
    for (std::uint32_t i = start[k]; i < start[k + 1]; ++i) {
      const GridFace& f = flat[order[i]];
      if (at(f.u, f.v) == 0) continue;
      const std::uint32_t bin = Bin(f.color);
      auto same = [&](std::int32_t u, std::int32_t v) {
        const std::uint32_t g = at(u, v);
        return g != 0 && Bin(flat[g - 1].color) == bin;
      };
      // Greedy from the face: along v as far as the faces go, then along u while whole rows
      // match. The meshers walk cells in x, y, z order, so a plane's faces come by u, then v.
      const std::int32_t u0 = f.u, v0 = f.v;
      std::int32_t u1 = u0, v1 = v0;
      while (v1 + 1 < kCells && same(u0, v1 + 1)) ++v1;
      for (bool whole = true; whole && u1 + 1 < kCells;) {
        for (std::int32_t t = v0; t <= v1 && whole; ++t) whole = same(u1 + 1, t);
        if (whole) ++u1;
      }
      std::uint32_t r = 0, g = 0, b = 0, n = 0;
      for (std::int32_t a = u0; a <= u1; ++a)
        for (std::int32_t t = v0; t <= v1; ++t) {
          const pl::Color32 c = flat[at(a, t) - 1].color;
          r += c.r;
          g += c.g;
          b += c.b;
          ++n;
          at(a, t) = 0;
        }
      const pl::Color32 color =
          n == 1 ? f.color
                 : pl::Color32{static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                               static_cast<std::uint8_t>((b + n / 2) / n), f.color.a};
      // The rectangle, unshaded (either diagonal gives its one colour).
      const std::int32_t axis = f.d >> 1, ua = axis == 0 ? 1 : 0, va = axis == 2 ? 1 : 2;
      pl::Vec3 centre(0.0f), half(0.5f);
      centre[axis] = static_cast<float>(f.plane - 1);
      centre[ua] = 0.5f * static_cast<float>(u0 + u1) - 1.0f;
      centre[va] = 0.5f * static_cast<float>(v0 + v1) - 1.0f;
      half[ua] = 0.5f * static_cast<float>(u1 - u0 + 1);
      half[va] = 0.5f * static_cast<float>(v1 - v0 + 1);
      // A rectangle's edges meet its neighbours' corners midway (T-junctions), where rounding can
      // leave pixels between them unlit: it reaches kOverlap past its cells, which covers them.
      writer.Add(f.d, centre, n == 1 ? half : FaceWriter::Overlapping(half, f.d), color, 0u);
    }
  }
  out->markChanged();
  return out;
}

}  // namespace VoxelEngine
