/*
 * Checks a lattice request, has the SIMD kernel chosen by the dispatch fill one flat array, and
 * trims that array to the requested points, using parameters derived once at construction.
 */
#include "noise/BatchNoise.h"

#include <stdexcept>
#include <string>

namespace pl::noise {

BatchNoise::BatchNoise(const NoiseSettings& settings) : settings_(settings), params_(detail::MakeParams(settings)) {}

std::vector<float> BatchNoise::GetNoiseSet(std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                                           std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ,
                                           float scaleModifier) const {
  std::vector<float> out;
  if (sizeX <= 0 || sizeY <= 0 || sizeZ <= 0) return out;
  const std::size_t total =
      static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY) * static_cast<std::size_t>(sizeZ);
  // The kernel recovers i, j and k from the flat index in float, which is exact only below 2^22
  // points: 161 cubed (4173281) passes, 162 cubed (4251528) throws.
  if (total >= (std::size_t{1} << 22)) {
    throw std::invalid_argument("BatchNoise: lattice of " + std::to_string(total) +
                                " points; at most 4194303 per call");
  }
  // The kernel stores whole vectors; the padding takes the lanes of the last one.
  out.resize(total + detail::LANE_PAD);
  // sizeX is not passed because total already bounds i. With 8 lanes and total 10, two stores
  // write 16 floats, 6 of them padding.
  detail::FillLattice(params_, startX, startY, startZ, sizeY, sizeZ, scaleModifier, total, out.data());
  out.resize(total);
  return out;
}

std::int32_t BatchNoise::SIMDLevel() { return detail::DispatchedSIMDLevel(); }

const char* BatchNoise::SIMDLevelName(std::int32_t level) {
  switch (level) {
    case 0: return "none";
    case 1: return "SSSE3";
    case 2: return "SSE4.2";
    case 3: return "AVX2";
    case 4: return "AVX-512";
    case 5: return "AVX-512 (Ice Lake)";
    case 6: return "NEON";
    case 7: return "SVE";
    case 8: return "WebAssembly SIMD128";
    case 9: return "RISC-V vectors";
    // Also takes -1, the level of an unlisted target.
    default: return "other";
  }
}

}  // namespace pl::noise
