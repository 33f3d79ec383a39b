#pragma once
// Floating islands: two noise fields and no height term, so islands form at any height.
#include "voxel/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD_FloatingIslands : public TerrainGeneratorSIMD {
 public:
  float terrainScale = 20.0f;
  pl::Color32 grassColor{112, 150, 48, 255};
  pl::Color32 dirtColor{97, 75, 66, 255};
  pl::Color32 stoneColor{150, 150, 150, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return "TerrainGeneratorSIMD_FloatingIslands"; }
};

}  // namespace VoxelEngine
