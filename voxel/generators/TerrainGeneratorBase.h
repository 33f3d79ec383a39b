#pragma once
// What every terrain generator shares: the height bounds that let a chunk skip generation, the
// coarse noise lattice (every 2 or 4 voxels) that is interpolated trilinearly at every voxel,
// the fill pass that writes the voxels, and the colour of a solid voxel for the meshers.
//
// Threads: GenerateChunk runs on several worker threads at once on one generator, each call for
// a different chunk; it only reads the generator. DensityColor runs on the main thread.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "voxel/meshers/DensityColors.h"
#include "voxel/storage/FastFloor.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/storage/Voxel.h"

namespace VoxelEngine {

class Chunk;

// A host component: all six generators sit in the scene together and the streaming manager
// uses one at a time. Configure runs as its creation step.
class TerrainGeneratorBase : public pl::Component, public DensityColors {
 public:
  ~TerrainGeneratorBase() override = default;

  // Fills all 32768 voxels of the chunk and keeps its fillType current.
  virtual void GenerateChunk(Chunk& chunk) const = 0;
  // The colour of a solid voxel of that density.
  pl::Color32 DensityColor(Voxel voxel) const override = 0;
  // Once, when the generator is created: lattice step, noise-source count, height bounds.
  virtual void Configure() {}
  // The class name, for messages and the tool.
  virtual const char* Name() const = 0;
  static void describe(pl::Describe<TerrainGeneratorBase>&) {}

  float MinHeight() const { return minHeight; }
  float MaxHeight() const { return maxHeight; }
  Voxel MinVoxel() const { return minVoxel; }
  Voxel MaxVoxel() const { return maxVoxel; }
  std::int32_t InterpBitStep() const { return interpBitStep; }
  std::int32_t InterpSize() const { return interpSize; }
  std::int32_t InterpSizeSq() const { return interpSizeSq; }
  float InterpScale() const { return interpScale; }

  // Keeps chunk.fillType current for one written voxel.
  static void ChunkFillUpdate(Chunk& chunk, Voxel voxel);
  // (b - a) * t + a, unclamped.
  static float Lerp(float a, float b, float t) { return (b - a) * t + a; }
  // Colour interpolation: t clamped to [0, 1], each channel a + (b - a) * t in float, truncated.
  static pl::Color32 Lerp(pl::Color32 a, pl::Color32 b, float t);
  // Truncation toward zero, minus one for negative values (so -2.0 gives -3).
  static std::int32_t FastFloor(float f) { return VoxelEngine::FastFloor(f); }

 protected:
  void create() override { Configure(); }

  float minHeight = std::numeric_limits<float>::lowest();
  float maxHeight = std::numeric_limits<float>::max();
  Voxel minVoxel = Voxel::Solid;
  Voxel maxVoxel = Voxel::Empty;
  std::int32_t interpBitStep = 0;
  std::int32_t interpSize = 0;
  std::int32_t interpSizeSq = 0;
  float interpScale = 0.0f;

  void SetInterpBitStep(std::int32_t step);
  std::int32_t InterpLookupIndex(std::int32_t interpX, std::int32_t interpY, std::int32_t interpZ) const {
    return interpX * interpSizeSq + interpY * interpSize + interpZ;
  }
  // Density of local voxel (x, y, z) interpolated from the lattice, taken at the voxel centre.
  float VoxelInterpLookup(std::int32_t localX, std::int32_t localY, std::int32_t localZ,
                          const std::vector<float>& interpLookup) const;
  // The fill pass: every voxel from the lattice, x outermost, z innermost. Gives exactly the
  // values of VoxelInterpLookup, computed axis by axis so that it costs a few operations per
  // voxel. Throws std::logic_error when the lattice has the wrong size.
  void FillChunk(Chunk& chunk, const std::vector<float>& interpLookup) const;
  // World voxel coordinate of lattice index i along an axis of the chunk at chunkCoord. In 64
  // bits: the last index lies on the next chunk's side, which for the last chunk whose own
  // voxels fit 32 bits (chunkCoord 2^26 - 1) is 2^31.
  float LatticeCoord(std::int32_t chunkCoord, std::int32_t i) const {
    return static_cast<float>(std::int64_t{chunkCoord} * 32 + (std::int64_t{i} << interpBitStep));
  }
  std::string Where(const Chunk& chunk) const;
};

}  // namespace VoxelEngine
