#pragma once
// The terrain's floor: truncation toward zero, minus one for negative values (so -2.0 gives -3).
// The lattice and the meshers only pass values that are not whole numbers, where it is the floor.
// TerrainGeneratorBase::FastFloor and MeshBuilder::FastFloor are this one function.
#include <cstdint>

namespace VoxelEngine {

inline std::int32_t FastFloor(float f) {
  const std::int32_t i = static_cast<std::int32_t>(f);
  return f < 0.0f ? i - 1 : i;
}

}  // namespace VoxelEngine
