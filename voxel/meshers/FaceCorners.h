#pragma once
// What the meshers agree on about one voxel face: where its corners are and how dark each gets.
// A face lies on the lower plane of its cell along its axis, whichever way it looks, so that the
// cell (x, y, z) owns the faces between itself and its three lower neighbours.
#include <cstdint>

namespace VoxelEngine::FaceCorners {

// Corners v0..v3 of each face (by MeshBuilder::Direction) as signs of the half-size offsets from
// the cell centre. For every direction (v1 - v0) x (v2 - v0) points out of the solid voxel.
inline constexpr std::int8_t kSigns[6][4][3] = {
    {{-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}},  // Left
    {{-1, +1, -1}, {-1, +1, +1}, {-1, -1, +1}, {-1, -1, -1}},  // Right
    {{-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}},  // Down
    {{-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}, {-1, -1, -1}},  // Up
    {{-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}},  // Back
    {{+1, -1, -1}, {+1, +1, -1}, {-1, +1, -1}, {-1, -1, -1}},  // Forward
};

// The four corner light levels of a face looking towards d from the 3 x 3 cells of its open-side
// layer around it, block bit (du + 1) * 3 + (dv + 1) for the offsets du, dv along the face's two
// other axes (u the first of them in x, y, z order): for each corner the solid cells that touch
// it, 3 when both cells beside it along the face are solid. Two bits per corner, v0 lowest, and
// in bit 8 the diagonal the face is split along: set for v1-v3, when levels 0 + 2 are not below
// levels 1 + 3.
constexpr std::uint32_t PackedLevels(std::int32_t d, std::uint32_t block) {
  const std::int32_t axis = d >> 1;
  const std::int32_t u = axis == 0 ? 1 : 0;
  const std::int32_t v = axis == 2 ? 1 : 2;
  std::uint32_t packed = 0, level[4] = {0, 0, 0, 0};
  for (std::int32_t j = 0; j < 4; ++j) {
    const std::int32_t su = kSigns[d][j][u] + 1, sv = kSigns[d][j][v] + 1;
    const std::uint32_t side1 = (block >> (su * 3 + 1)) & 1u;
    const std::uint32_t side2 = (block >> (3 + sv)) & 1u;
    const std::uint32_t diagonal = (block >> (su * 3 + sv)) & 1u;
    level[j] = side1 & side2 ? 3u : side1 + side2 + diagonal;
    packed |= level[j] << (2 * j);
  }
  if (!(level[0] + level[2] < level[1] + level[3])) packed |= 1u << 8;
  return packed;
}

// How far a face drawn over several cells reaches past them across its plane, in voxels: its
// edges meet the corners of smaller neighbours midway (T-junctions), and rounding when drawing can
// leave a pixel between them unlit; an overlap this small covers that from any distance a terrain
// is drawn at, and is far below a pixel itself.
inline constexpr float kOverlap = 0.01f;

// PackedLevels for each direction and each block, worked out when compiled.
struct LevelTable {
  std::uint16_t levels[6][512];
};
inline constexpr LevelTable kLevelTable = [] {
  LevelTable t{};
  for (std::int32_t d = 0; d < 6; ++d)
    for (std::uint32_t block = 0; block < 512; ++block)
      t.levels[d][block] = static_cast<std::uint16_t>(PackedLevels(d, block));
  return t;
}();

}  // namespace VoxelEngine::FaceCorners
