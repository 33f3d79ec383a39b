/*
 * Samples scalar noise at each lattice point's own x, y and z, multiplies it by terrainScale and
 * subtracts the world height to get density. With the default scale, noise 0.5 at height 10 gives
 * 20 - 10 = 10. Configure has to run first, as it sets the lattice, the slot and the height
 * bounds; DensityColor blends towards coreColor as density grows.
 */
#pragma once
// An alien planet: full 3D noise against height, so overhangs and floating lumps appear.
#include "voxel/generators/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_AlienPlanet : public TerrainGenerator {
  PL_COMPONENT(TerrainGenerator_AlienPlanet)
 public:
  static void describe(pl::Describe<TerrainGenerator_AlienPlanet>& d) {
    d.doc("An alien planet: full 3D noise against height, with overhangs and floating lumps");
    d.base<TerrainGenerator>();
    d.field("terrainScale", &TerrainGenerator_AlienPlanet::terrainScale)
        .doc("Height of the terrain's relief: the noise is scaled by it against the height")
        .unit("voxels");
    d.field("surfaceColor", &TerrainGenerator_AlienPlanet::surfaceColor).doc("Colour near the surface");
    d.field("coreColor", &TerrainGenerator_AlienPlanet::coreColor).doc("Colour deep inside");
  }

  float terrainScale = 40.0f;
  pl::Color32 surfaceColor{130, 130, 130, 255};
  pl::Color32 coreColor{80, 0, 80, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return kTypeName; }
};

}  // namespace VoxelEngine
