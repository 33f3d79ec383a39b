#pragma once
// Rolling grass hills: height-field noise over coordinates moved by a gradient perturbation
// (slot 0 terrain noise, slot 1 perturbation), grass on top, dirt, then stone deeper down.
#include "voxel/generators/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_GrassLand : public TerrainGenerator {
  PL_COMPONENT(TerrainGenerator_GrassLand)
 public:
  static void describe(pl::Describe<TerrainGenerator_GrassLand>& d) {
    d.doc("Rolling grass hills: height-field noise (slot 0) over coordinates moved by a perturbation (slot 1)");
    d.base<TerrainGenerator>();
    d.field("terrainScale", &TerrainGenerator_GrassLand::terrainScale)
        .doc("Height of the terrain's relief: the noise is scaled by it against the height")
        .unit("voxels");
    d.field("grassColor", &TerrainGenerator_GrassLand::grassColor).doc("Colour of the top layer");
    d.field("dirtColor", &TerrainGenerator_GrassLand::dirtColor).doc("Colour under the grass");
    d.field("stoneColor", &TerrainGenerator_GrassLand::stoneColor).doc("Colour deeper down");
  }

  float terrainScale = 20.0f;
  pl::Color32 grassColor{112, 150, 48, 255};
  pl::Color32 dirtColor{97, 75, 66, 255};
  pl::Color32 stoneColor{150, 150, 150, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return kTypeName; }
};

}  // namespace VoxelEngine
