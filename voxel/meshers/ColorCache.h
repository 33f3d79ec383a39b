#pragma once
// The colours of one build's voxels, asked of the colour source once per density byte.
#include <cstdint>
#include <cstring>

#include "engine/core/Color.h"
#include "voxel/meshers/DensityColors.h"
#include "voxel/storage/Voxel.h"

namespace VoxelEngine {

// DensityColor depends on the density byte alone (and the generator's colour settings, which do
// not change during a build), so each byte's colour is asked for once per build at most.
class ColorCache {
 public:
  explicit ColorCache(const DensityColors& gen) : gen_(gen) {}
  pl::Color32 operator()(Voxel v) {
    const std::uint8_t b = v._densityByte;
    const std::uint64_t bit = 1ull << (b & 63);
    std::uint64_t& word = known_[b >> 6];
    if ((word & bit) == 0) {
      const pl::Color32 c = gen_.DensityColor(v);
      std::memcpy(&colors_[b], &c, 4);
      word |= bit;
    }
    pl::Color32 c;
    std::memcpy(static_cast<void*>(&c), &colors_[b], 4);
    return c;
  }

 private:
  const DensityColors& gen_;
  std::uint64_t known_[4] = {0, 0, 0, 0};
  // As raw bytes: a colour is only read after it is written, so the table is never cleared.
  std::uint32_t colors_[256];
};

}  // namespace VoxelEngine
