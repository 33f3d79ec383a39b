#pragma once
// Base of the generators that take whole lattices from the batch noise generator in one call.
#include <memory>
#include <vector>

#include "noise/BatchNoise.h"
#include "voxel/TerrainGeneratorBase.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD : public TerrainGeneratorBase {
 public:
  std::vector<std::shared_ptr<const pl::noise::BatchNoise>> noiseSetSources =
      std::vector<std::shared_ptr<const pl::noise::BatchNoise>>(1);

  void SetNoiseArraySize(std::size_t size) { noiseSetSources.resize(size); }
  const pl::noise::BatchNoise& GetNoiseSource(std::size_t noiseArrayIndex) const;

  // A new lattice for the chunk from the source in that slot: the same world positions as a
  // scalar lattice of the chunk, laid out x slowest, z fastest.
  std::vector<float> GetInterpNoise(std::size_t noiseArrayIndex, const Vector3i& chunkPos) const;
};

}  // namespace VoxelEngine
