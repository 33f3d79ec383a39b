/*
 * Adds the magnitude of one batch noise field to a bias computed from another, and uses the sum as
 * density. Configure sets the step and both slots but leaves the height bounds of the base class,
 * and has to run before GenerateChunk. DensityColor then picks grass, dirt or stone by density,
 * not by position.
 */
#pragma once
// Floating islands: two noise fields and no height term, so islands form at any height.
#include "voxel/generators/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD_FloatingIslands : public TerrainGeneratorSIMD {
  PL_COMPONENT(TerrainGeneratorSIMD_FloatingIslands)
 public:
  static void describe(pl::Describe<TerrainGeneratorSIMD_FloatingIslands>& d) {
    d.doc("Floating islands at any height from two noise fields and no height term");
    d.base<TerrainGeneratorSIMD>();
    d.field("terrainScale", &TerrainGeneratorSIMD_FloatingIslands::terrainScale)
        .doc("Strength of the noise shaping the islands")
        .unit("voxels");
    d.field("grassColor", &TerrainGeneratorSIMD_FloatingIslands::grassColor).doc("Colour of the islands' tops");
    d.field("dirtColor", &TerrainGeneratorSIMD_FloatingIslands::dirtColor).doc("Colour under the grass");
    d.field("stoneColor", &TerrainGeneratorSIMD_FloatingIslands::stoneColor).doc("Colour of the islands' cores");
  }

  // Scales slot 1 only; the bias from slot 0 has its own fixed factor of 20.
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
