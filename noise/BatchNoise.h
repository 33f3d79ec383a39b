#pragma once
// Batch coherent noise: whole lattices per call, computed with SIMD (Google Highway). On desktop
// builds the best instruction set of the CPU is chosen at run time; the web build compiles one
// static target. For the same settings and positions it gives the values of ScalarNoise.
// Immutable once constructed, so any number of threads may read one object at once.
#include <cstdint>
#include <vector>

#include "noise/NoiseCore.h"
#include "noise/NoiseSettings.h"

namespace pl::noise {

class BatchNoise {
 public:
  explicit BatchNoise(const NoiseSettings& settings = {});

  const NoiseSettings& settings() const { return settings_; }

  // A new array of sizeX * sizeY * sizeZ values; offsets (i, j, k) sit at (i * sizeY + j) *
  // sizeZ + k and hold the noise at ((startX + i) * scale, (startY + j) * scale,
  // (startZ + k) * scale). Empty when a size is 0 or less; throws std::invalid_argument for
  // lattices of 2^22 points or more.
  std::vector<float> GetNoiseSet(std::int32_t startX, std::int32_t startY, std::int32_t startZ, std::int32_t sizeX,
                                 std::int32_t sizeY, std::int32_t sizeZ, float scaleModifier = 1.0f) const;

  // The instruction set the run-time dispatch picked:
  //   0 no SIMD (scalar or Highway's 128-bit emulation), 1 SSSE3, 2 SSE4.2, 3 AVX2,
  //   4 AVX-512 (Skylake), 5 AVX-512 (Ice Lake and later), 6 NEON, 7 SVE,
  //   8 WebAssembly SIMD128, 9 RISC-V vectors, -1 any other Highway target.
  static std::int32_t SIMDLevel();
  // Readable name of a level, for the log.
  static const char* SIMDLevelName(std::int32_t level);

 private:
  NoiseSettings settings_;
  detail::NoiseParams params_;
};

namespace detail {
// Implemented in BatchNoiseDispatch.cpp, the one file that knows about Highway's dispatch.
// Writes total values in flat lattice order, and up to LANE_PAD more past them.
void FillLattice(const NoiseParams& p, std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                 std::int32_t sizeY, std::int32_t sizeZ, float scale, std::size_t total, float* out);
std::int32_t DispatchedSIMDLevel();
// ScalarNoise's value and perturbation at n points, lane by lane the scalar formulas.
void NoiseAtPoints(const NoiseParams& p, const float* xs, const float* ys, const float* zs, std::size_t n, float* out);
void PerturbPoints(std::uint32_t seed, float frequency, float amp, float* xs, float* ys, float* zs, std::size_t n);
// Count of floats FillLattice may write past the end of the output.
constexpr std::int32_t LANE_PAD = 64;
}  // namespace detail

}  // namespace pl::noise
