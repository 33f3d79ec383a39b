#pragma once
// A cracked crust over lava: below ground the noise of height 0 is reused for every depth, so
// cracks run straight down; deep down everything is saturated rock shown as lava.
#include "voxel/generators/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_CrackedSurface : public TerrainGenerator {
  PL_COMPONENT(TerrainGenerator_CrackedSurface)
 public:
  static void describe(pl::Describe<TerrainGenerator_CrackedSurface>& d) {
    d.base<TerrainGenerator>();
    d.field("terrainScale", &TerrainGenerator_CrackedSurface::terrainScale);
    d.field("surfaceColor", &TerrainGenerator_CrackedSurface::surfaceColor);
    d.field("coreColor", &TerrainGenerator_CrackedSurface::coreColor);
    d.field("lavaColor", &TerrainGenerator_CrackedSurface::lavaColor);
  }

  float terrainScale = 30.0f;
  pl::Color32 surfaceColor{130, 130, 130, 255};
  pl::Color32 coreColor{80, 0, 80, 255};
  pl::Color32 lavaColor{243, 147, 0, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return kTypeName; }
};

}  // namespace VoxelEngine
