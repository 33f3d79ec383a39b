#pragma once
// A cracked crust over lava: below ground the noise of height 0 is reused for every depth, so
// cracks run straight down; deep down everything is saturated rock shown as lava.
#include "voxel/generators/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_CrackedSurface : public TerrainGenerator {
  PL_COMPONENT(TerrainGenerator_CrackedSurface)
 public:
  static void describe(pl::Describe<TerrainGenerator_CrackedSurface>& d) {
    d.doc("A cracked crust over lava: cracks run straight down; deep down everything is lava");
    d.base<TerrainGenerator>();
    d.field("terrainScale", &TerrainGenerator_CrackedSurface::terrainScale)
        .doc("Height of the terrain's relief: the noise is scaled by it against the height")
        .unit("voxels");
    d.field("surfaceColor", &TerrainGenerator_CrackedSurface::surfaceColor).doc("Colour of the crust");
    d.field("coreColor", &TerrainGenerator_CrackedSurface::coreColor).doc("Colour below the crust");
    d.field("lavaColor", &TerrainGenerator_CrackedSurface::lavaColor)
        .doc("Colour of the lava (below 0.6 × terrainScale down)");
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
