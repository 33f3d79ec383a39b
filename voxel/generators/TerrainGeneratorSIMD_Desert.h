/*
 * Combines two batch noise fields into one surface height per lattice point and subtracts the
 * world height to get density. Configure sets the step, the two slots and the height bounds, and
 * has to run before GenerateChunk. DensityColor works from density alone, blending from sand to
 * stone as it rises.
 */
#pragma once
// A desert with canyons: ground height (slot 0) raised into mesas where the canyon noise
// (slot 1) is high, on a lattice every 2 voxels.
#include "voxel/generators/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD_Desert : public TerrainGeneratorSIMD {
  PL_COMPONENT(TerrainGeneratorSIMD_Desert)
 public:
  static void describe(pl::Describe<TerrainGeneratorSIMD_Desert>& d) {
    d.doc("A desert with canyons: ground height (slot 0) raised into mesas where the canyon noise (slot 1) is high");
    d.base<TerrainGeneratorSIMD>();
    d.field("terrainScale", &TerrainGeneratorSIMD_Desert::terrainScale)
        .doc("Height of the terrain's relief: the noise is scaled by it against the height")
        .unit("voxels");
    d.field("canyonMaxHeight", &TerrainGeneratorSIMD_Desert::canyonMaxHeight)
        .doc("Most a mesa rises above the ground, in units of terrainScale");
    d.field("canyonGradient", &TerrainGeneratorSIMD_Desert::canyonGradient).doc("Steepness of the canyon walls");
    d.field("sandColor", &TerrainGeneratorSIMD_Desert::sandColor).doc("Colour of sand");
    d.field("stoneColor", &TerrainGeneratorSIMD_Desert::stoneColor).doc("Colour of the mesas' stone");
  }

  float terrainScale = 20.0f;
  // Caps the rise at this many terrainScale: with the defaults, 2 * 20 = 40 voxels. It also enters
  // maxHeight, which Configure computes once.
  float canyonMaxHeight = 2.0f;
  // Multiplies the signed square of the canyon noise less 0.6, so a larger value reaches the cap
  // at lower noise.
  float canyonGradient = 3.0f;
  pl::Color32 sandColor{240, 190, 2, 255};
  pl::Color32 stoneColor{120, 120, 80, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return kTypeName; }
};

}  // namespace VoxelEngine
