#pragma once
// Appends axis-aligned faces of any size to a mesh as the meshers lay out a voxel face: four
// corners in FaceCorners::kSigns order, the direction's normal, each corner's colour darkened by
// its light level, and two triangles split along the lighter diagonal. For the passes that
// build meshes from bigger or merged faces (FarMesh.h, MergedFaces.h).
#include <cstdint>

#include "engine/render/Mesh.h"
#include "voxel/meshers/FaceCorners.h"
#include "voxel/meshers/MeshBuilder.h"

namespace VoxelEngine {

class FaceWriter {
 public:
  explicit FaceWriter(pl::Mesh& mesh) : mesh_(mesh) {}

  // The face of the box centred at centre, half its size along each axis, that looks towards d
  // (on the box's lower plane across d), with its corners' light levels as
  // FaceCorners::PackedLevels gives them; lit as if it looked along litAs when that is given.
  void Add(std::int32_t d, const pl::Vec3& centre, const pl::Vec3& half, pl::Color32 color, std::uint32_t levels,
           const pl::Vec3* litAs = nullptr) {
    const std::uint32_t b = static_cast<std::uint32_t>(mesh_.positions.size());
    const pl::Vec3& normal = litAs ? *litAs : MeshBuilder::directionNormals[static_cast<std::size_t>(d)];
    for (std::int32_t j = 0; j < 4; ++j) {
      const std::int8_t* s = FaceCorners::kSigns[d][j];
      mesh_.positions.push_back(centre + half * pl::Vec3(s[0], s[1], s[2]));  // per axis
      mesh_.normals.push_back(normal);
      mesh_.colors.push_back(MeshBuilder::LightColorAdjust(color, static_cast<std::int32_t>((levels >> (2 * j)) & 3u)));
    }
    const std::uint32_t alongV1V3[6] = {b + 1, b + 2, b + 3, b + 1, b + 3, b};
    const std::uint32_t alongV0V2[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    const std::uint32_t* tri = ((levels >> 8) & 1u) != 0 ? alongV1V3 : alongV0V2;
    mesh_.indices.insert(mesh_.indices.end(), tri, tri + 6);
  }

  // half grown by FaceCorners::kOverlap across the plane of a face looking towards d.
  static pl::Vec3 Overlapping(const pl::Vec3& half, std::int32_t d) {
    pl::Vec3 grown = half + pl::Vec3(FaceCorners::kOverlap);
    grown[d >> 1] = half[d >> 1];
    return grown;
  }

 private:
  pl::Mesh& mesh_;
};

}  // namespace VoxelEngine
