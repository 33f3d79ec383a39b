#pragma once
// Rolling grass hills: height-field noise over coordinates moved by a gradient perturbation
// (slot 0 terrain noise, slot 1 perturbation), grass on top, dirt, then stone deeper down.
#include "voxel/TerrainGenerator.h"

namespace VoxelEngine {

class TerrainGenerator_GrassLand : public TerrainGenerator {
 public:
  float terrainScale = 20.0f;
  pl::Color32 grassColor{112, 150, 48, 255};
  pl::Color32 dirtColor{97, 75, 66, 255};
  pl::Color32 stoneColor{150, 150, 150, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return "TerrainGenerator_GrassLand"; }
};

}  // namespace VoxelEngine
