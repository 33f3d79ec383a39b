#pragma once
// A scalar coherent-noise generator configured in scene data (TerrainGenerator's noiseSources).
#include <memory>
#include <stdexcept>

#include "noise/ScalarNoise.h"
#include "voxel/generators/NoiseSourceBase.h"

namespace VoxelEngine {

class NoiseSource : public NoiseSourceBase {
  PL_COMPONENT(NoiseSource)
 public:
  static void describe(pl::Describe<NoiseSource>& d) {
    d.doc("A scalar coherent-noise generator for TerrainGenerator's noiseSources, built at wake-up");
    d.base<NoiseSourceBase>();
  }

  void Rebuild() override;
  // Throws std::logic_error when the source has not been built.
  const pl::noise::ScalarNoise& noise() const;

 private:
  std::shared_ptr<const pl::noise::ScalarNoise> noise_;
};

}  // namespace VoxelEngine
