#pragma once
// Base of the generators that take whole lattices from the batch noise generator in one call.
#include <vector>

#include "engine/core/Ref.h"
#include "noise/BatchNoise.h"
#include "voxel/generators/NoiseSetSource.h"
#include "voxel/generators/TerrainGeneratorBase.h"

namespace VoxelEngine {

class TerrainGeneratorSIMD : public TerrainGeneratorBase {
 public:
  static void describe(pl::Describe<TerrainGeneratorSIMD>& d) {
    d.field("noiseSetSources", &TerrainGeneratorSIMD::noiseSetSources)
        .doc("Batch noise slots the generator samples (their number is the generator's)");
  }

  std::vector<pl::Ref<NoiseSetSource>> noiseSetSources = std::vector<pl::Ref<NoiseSetSource>>(1);

  void SetNoiseArraySize(std::size_t size) { noiseSetSources.resize(size); }
  const pl::noise::BatchNoise& GetNoiseSource(std::size_t noiseArrayIndex) const;

  // A new lattice for the chunk from the source in that slot: the same world positions as a
  // scalar lattice of the chunk, laid out x slowest, z fastest.
  std::vector<float> GetInterpNoise(std::size_t noiseArrayIndex, const Vector3i& chunkPos) const;
};

}  // namespace VoxelEngine
