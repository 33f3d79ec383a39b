#pragma once
// Base of the generators that sample a scalar noise generator point by point.
#include <vector>

#include "engine/core/Ref.h"
#include "noise/ScalarNoise.h"
#include "voxel/generators/NoiseSource.h"
#include "voxel/generators/TerrainGeneratorBase.h"

namespace VoxelEngine {

class TerrainGenerator : public TerrainGeneratorBase {
 public:
  static void describe(pl::Describe<TerrainGenerator>& d) {
    d.field("noiseSources", &TerrainGenerator::noiseSources)
        .doc("Noise slots the generator samples (their number is the generator's; slot meanings per generator)");
  }

  // Slots filled from scene data; Configure sets their number.
  std::vector<pl::Ref<NoiseSource>> noiseSources = std::vector<pl::Ref<NoiseSource>>(1);

  // Keeps existing entries; new slots are empty.
  void SetNoiseArraySize(std::size_t size) { noiseSources.resize(size); }
  // Throws std::logic_error naming the generator and the slot when the slot is empty.
  const pl::noise::ScalarNoise& GetNoiseSource(std::size_t noiseArrayIndex) const;
};

}  // namespace VoxelEngine
