/*
 * Builds density from a single batch noise field, without subtracting height. Configure sets the
 * lattice step and the one noise slot, so it has to run before GenerateChunk, which maps the noise
 * to densities and passes them to FillChunk. DensityColor later shades a solid voxel between the
 * two stone colours.
 */
#pragma once
// Caves: solid rock wherever the noise stays below caveRatio, at every height.
#include "voxel/generators/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD_Caves : public TerrainGeneratorSIMD {
  PL_COMPONENT(TerrainGeneratorSIMD_Caves)
 public:
  static void describe(pl::Describe<TerrainGeneratorSIMD_Caves>& d) {
    d.doc("Caves: solid rock wherever the noise stays below caveRatio, at every height");
    d.base<TerrainGeneratorSIMD>();
    d.field("caveRatio", &TerrainGeneratorSIMD_Caves::caveRatio)
        .doc("Noise value below which rock is solid (higher: less cave)");
    d.field("stoneMinColor", &TerrainGeneratorSIMD_Caves::stoneMinColor).doc("Rock colour at the lowest density");
    d.field("stoneMaxColor", &TerrainGeneratorSIMD_Caves::stoneMaxColor).doc("Rock colour at the highest density");
  }

  // The difference to the noise is multiplied by 32, so raising this by 0.1 adds 3.2 to every
  // lattice density.
  float caveRatio = 0.88f;
  pl::Color32 stoneMinColor{150, 150, 150, 255};
  pl::Color32 stoneMaxColor{100, 100, 100, 255};

  void Configure() override;
  void GenerateChunk(Chunk& chunk) const override;
  pl::Color32 DensityColor(Voxel voxel) const override;
  const char* Name() const override { return kTypeName; }
};

}  // namespace VoxelEngine
