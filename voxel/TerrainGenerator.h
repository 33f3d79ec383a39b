#pragma once
// Base of the generators that sample a scalar noise generator point by point.
#include <memory>
#include <vector>

#include "noise/ScalarNoise.h"
#include "voxel/TerrainGeneratorBase.h"

namespace VoxelEngine {

class TerrainGenerator : public TerrainGeneratorBase {
 public:
  // Slots filled from scene data; Configure sets their number.
  std::vector<std::shared_ptr<const pl::noise::ScalarNoise>> noiseSources =
      std::vector<std::shared_ptr<const pl::noise::ScalarNoise>>(1);

  // Keeps existing entries; new slots are empty.
  void SetNoiseArraySize(std::size_t size) { noiseSources.resize(size); }
  // Throws std::logic_error naming the generator and the slot when the slot is empty.
  const pl::noise::ScalarNoise& GetNoiseSource(std::size_t noiseArrayIndex) const;
};

}  // namespace VoxelEngine
