#pragma once
// A batch (SIMD) noise-set generator configured in scene data (TerrainGeneratorSIMD's
// noiseSetSources).
#include <memory>

#include "noise/BatchNoise.h"
#include "voxel/generators/NoiseSourceBase.h"

namespace VoxelEngine {

class NoiseSetSource : public NoiseSourceBase {
  PL_COMPONENT(NoiseSetSource)
 public:
  static void describe(pl::Describe<NoiseSetSource>& d) {
    d.doc("A batch (SIMD) coherent-noise generator for the SIMD generators' noiseSetSources, built at wake-up");
    d.base<NoiseSourceBase>();
  }

  void Rebuild() override;
  const pl::noise::BatchNoise& noise() const;

 private:
  std::shared_ptr<const pl::noise::BatchNoise> noise_;
};

}  // namespace VoxelEngine
