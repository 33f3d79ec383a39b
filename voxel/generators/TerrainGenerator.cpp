/*
 * Gives scalar and batch generators checked access to their noise slots, and turns a chunk
 * position into the batch call that yields its whole lattice.
 */
#include "voxel/generators/TerrainGenerator.h"

#include <stdexcept>
#include <string>

#include "voxel/generators/TerrainGeneratorSIMD.h"

namespace VoxelEngine {

namespace {
template <class Slots>
const auto& Slot(const Slots& slots, std::size_t i, const char* generator) {
  if (i >= slots.size() || !slots[i].get()) {
    throw std::logic_error(std::string(generator) + ": noise source slot " + std::to_string(i) + " is not set");
  }
  return slots[i]->noise();
}
}  // namespace

const pl::noise::ScalarNoise& TerrainGenerator::GetNoiseSource(std::size_t i) const {
  return Slot(noiseSources, i, Name());
}

const pl::noise::BatchNoise& TerrainGeneratorSIMD::GetNoiseSource(std::size_t i) const {
  return Slot(noiseSetSources, i, Name());
}

// Start indices count lattice points, not voxels: with step 2, chunk x 3 starts at 3 << 3 = 24,
// and 24 times the spacing 4 is voxel 96, which is 3 * 32.
std::vector<float> TerrainGeneratorSIMD::GetInterpNoise(std::size_t i, const Vector3i& chunkPos) const {
  const std::int32_t shift = 5 - interpBitStep;
  return GetNoiseSource(i).GetNoiseSet(chunkPos.x << shift, chunkPos.y << shift, chunkPos.z << shift, interpSize,
                                       interpSize, interpSize, static_cast<float>(1 << interpBitStep));
}

}  // namespace VoxelEngine
