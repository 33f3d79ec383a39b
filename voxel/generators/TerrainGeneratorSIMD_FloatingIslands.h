#pragma once
// Floating islands: two noise fields and no height term, so islands form at any height.
#include "voxel/generators/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD_FloatingIslands : public TerrainGeneratorSIMD {
  PL_COMPONENT(TerrainGeneratorSIMD_FloatingIslands)
 public:
  static void describe(pl::Describe<TerrainGeneratorSIMD_FloatingIslands>& d) {
    d.base<TerrainGeneratorSIMD>();
    d.field("terrainScale", &TerrainGeneratorSIMD_FloatingIslands::terrainScale);
    d.field("grassColor", &TerrainGeneratorSIMD_FloatingIslands::grassColor);
    d.field("dirtColor", &TerrainGeneratorSIMD_FloatingIslands::dirtColor);
    d.field("stoneColor", &TerrainGeneratorSIMD_FloatingIslands::stoneColor);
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
