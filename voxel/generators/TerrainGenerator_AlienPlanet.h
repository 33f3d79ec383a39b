#pragma once
// An alien planet: full 3D noise against height, so overhangs and floating lumps appear.
#include "voxel/generators/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_AlienPlanet : public TerrainGenerator {
  PL_COMPONENT(TerrainGenerator_AlienPlanet)
 public:
  static void describe(pl::Describe<TerrainGenerator_AlienPlanet>& d) {
    d.base<TerrainGenerator>();
    d.field("terrainScale", &TerrainGenerator_AlienPlanet::terrainScale);
    d.field("surfaceColor", &TerrainGenerator_AlienPlanet::surfaceColor);
    d.field("coreColor", &TerrainGenerator_AlienPlanet::coreColor);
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
