#pragma once
// Where the meshers take the colour of a solid voxel from: the terrain generator that made the
// voxels (a generator is one), or anything else that colours densities.
#include "engine/core/Color.h"
#include "voxel/storage/Voxel.h"

namespace VoxelEngine {

class DensityColors {
 public:
  // The colour of a solid voxel of that density; depends on the density byte alone.
  virtual pl::Color32 DensityColor(Voxel voxel) const = 0;

 protected:
  DensityColors() = default;
  DensityColors(const DensityColors&) = default;
  DensityColors& operator=(const DensityColors&) = default;
  ~DensityColors() = default;
};

}  // namespace VoxelEngine
