#pragma once
// Fixtures shared by the voxel tests: a generator whose voxels come from a function of the world
// voxel position (so neighbourhoods can be built voxel by voxel) and whose colours name the
// density byte, and a hash of a chunk's voxels.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "voxel/generators/NoiseSetSource.h"
#include "voxel/generators/NoiseSource.h"

#include "voxel/storage/Chunk.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine::test {

class FunctionGenerator : public TerrainGeneratorBase {
  PL_COMPONENT(FunctionGenerator)
 public:
  static void describe(pl::Describe<FunctionGenerator>&) {}
  using Fn = std::function<std::uint8_t(std::int32_t, std::int32_t, std::int32_t)>;
  explicit FunctionGenerator(Fn fn = {}) : fn_(std::move(fn)) {}

  void GenerateChunk(Chunk& chunk) const override {
    for (std::int32_t x = 0; x < 32; ++x)
      for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t z = 0; z < 32; ++z) {
          const Voxel v =
              Voxel::FromByte(fn_ ? fn_(chunk.chunkPos.x * 32 + x, chunk.chunkPos.y * 32 + y, chunk.chunkPos.z * 32 + z)
                                  : std::uint8_t{111});
          chunk.voxelData[static_cast<std::size_t>(Chunk::VoxelDataIndex(x, y, z))] = v;
          ChunkFillUpdate(chunk, v);
        }
  }
  // The colour tells which voxel's density it came from.
  pl::Color32 DensityColor(Voxel v) const override {
    return pl::Color32{v._densityByte, static_cast<std::uint8_t>(255 - v._densityByte), 7, 200};
  }
  const char* Name() const override { return "FunctionGenerator"; }

  void SetBounds(float lo, float hi) {
    minHeight = lo;
    maxHeight = hi;
  }
  void SetFunction(Fn fn) { fn_ = std::move(fn); }

 private:
  Fn fn_;
};

// Noise-source components made outside any scene, kept alive for one test.
class NoiseSources {
 public:
  pl::Ref<NoiseSource> Scalar(const pl::noise::NoiseSettings& s) { return Make<NoiseSource>(s); }
  pl::Ref<NoiseSetSource> Batch(const pl::noise::NoiseSettings& s) { return Make<NoiseSetSource>(s); }

 private:
  template <class T>
  T* Make(const pl::noise::NoiseSettings& s) {
    auto c = std::make_unique<T>();
    c->SetSettings(s);
    T* raw = c.get();
    owned_.push_back(std::move(c));
    return raw;
  }
  std::vector<std::unique_ptr<pl::Component>> owned_;
};

inline std::uint64_t HashVoxels(const Chunk& c) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const Voxel& v : c.voxelData) {
    h ^= v._densityByte;
    h *= 1099511628211ull;
  }
  return h;
}

constexpr std::uint8_t SOLID = 143;
constexpr std::uint8_t OPEN = 111;

}  // namespace VoxelEngine::test
