/*
 * Computes one fractal noise value from checked settings and a point, in single precision.
 * MakeParams folds the settings into NoiseParams, including a normalising factor; FractalNoise
 * then scales the point and, per octave, calls SingleNoise, reshapes the result with Shape and
 * adds it weighted by amplitude. SingleNoise hashes the eight corners of the lattice cell around
 * the point and blends the corner values. The functions share no state, so a result depends on the
 * arguments alone.
 */
#pragma once
// Private to the noise library: the constants and the scalar formulas that the batch kernels
// mirror operation by operation. Both sides must evaluate in the same order with the same
// single-precision operations (no fused multiply-add: the library builds with
// -ffp-contract=off), which is what makes scalar and batch values agree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "noise/NoiseSettings.h"

namespace pl::noise::detail {

// Odd multipliers are invertible modulo 2^32, so distinct cell indices on an axis keep distinct
// products.
constexpr std::uint32_t PRIME_X = 501125321u;
constexpr std::uint32_t PRIME_Y = 1136930381u;
constexpr std::uint32_t PRIME_Z = 1720413743u;
constexpr std::uint32_t HASH_MUL = 0x27d4eb2du;
constexpr float VALUE_SCALE = 1.0f / 2147483648.0f;
// Keeps within-octave gradient noise near [-1, 1]; the sum is clamped to it anyway.
constexpr float GRADIENT_SCALE = 0.9649214f;

// Settings folded into what the kernels read.
struct NoiseParams {
  NoiseType noiseType = NoiseType::Gradient;
  FractalType fractalType = FractalType::FBm;
  std::uint32_t seed = 0;
  float frequency = 0.0f;
  std::int32_t octaves = 1;
  float lacunarity = 2.0f;
  float gain = 0.5f;
  float bounding = 1.0f;  // 1 / sum of the octave amplitudes
};

inline NoiseParams MakeParams(const NoiseSettings& s) {
  const std::string err = ValidateNoiseSettings(s);
  if (!err.empty()) throw std::invalid_argument("noise settings: " + err);
  NoiseParams p;
  p.noiseType = s.noiseType;
  p.fractalType = s.fractalType;
  p.seed = static_cast<std::uint32_t>(s.seed);
  p.frequency = s.frequency;
  p.octaves = s.octaves;
  p.lacunarity = s.lacunarity;
  p.gain = s.gain;
  float amp = 1.0f;
  float total = 0.0f;
  // Same accumulation as in FractalNoise: gain 0.5 and 3 octaves give 1 + 0.5 + 0.25 = 1.75, so
  // bounding is about 0.571. Validation guarantees at least one octave, so total is never zero.
  for (std::int32_t o = 0; o < s.octaves; ++o) {
    total = total + amp;
    amp = amp * s.gain;
  }
  p.bounding = 1.0f / total;
  return p;
}

inline std::uint32_t Hash(std::uint32_t seed, std::uint32_t xp, std::uint32_t yp, std::uint32_t zp) {
  std::uint32_t h = seed ^ xp ^ yp ^ zp;
  // The product's low bits depend only on equally low input bits; the shift below folds high bits
  // down, which matters because GradCoord reads just the lowest four.
  h = h * HASH_MUL;
  return h ^ (h >> 15);
}

// One of the 12 cube-edge gradients (16 entries, four repeated) dotted with the offset.
inline float GradCoord(std::uint32_t hash, float x, float y, float z) {
  // For example, h = 14 picks u = y and v = x, and bit 1 negates v, giving y - x.
  const std::int32_t h = static_cast<std::int32_t>(hash & 15u);
  const float u = h < 8 ? x : y;
  const float v = h < 4 ? y : ((h == 12 || h == 14) ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// Reads the hash as signed: 0x40000000 gives 0.5, 0x80000000 gives -1.
inline float ValCoord(std::uint32_t hash) { return static_cast<float>(static_cast<std::int32_t>(hash)) * VALUE_SCALE; }

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without visible
// creases.
inline float Quintic(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

inline float SingleNoise(NoiseType type, std::uint32_t seed, float x, float y, float z) {
  // Floor, not truncation, keeps offsets in the cell for negative input: x = -0.25 gives cell -1
  // and offset 0.75.
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Goes through int32 because converting a negative float straight to unsigned is undefined; the
  // floored coordinate must fit int32.
  const std::uint32_t xp0 = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx)) * PRIME_X;
  const std::uint32_t yp0 = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy)) * PRIME_Y;
  const std::uint32_t zp0 = static_cast<std::uint32_t>(static_cast<std::int32_t>(fz)) * PRIME_Z;
  // Wraps to the same value as (cell + 1) * PRIME, so adjacent cells hash a shared corner
  // identically.
  const std::uint32_t xp1 = xp0 + PRIME_X, yp1 = yp0 + PRIME_Y, zp1 = zp0 + PRIME_Z;
  const float xd0 = x - fx, yd0 = y - fy, zd0 = z - fz;
  const float xs = Quintic(xd0), ys = Quintic(yd0), zs = Quintic(zd0);
  float c000, c100, c010, c110, c001, c101, c011, c111;
  if (type == NoiseType::Value) {
    c000 = ValCoord(Hash(seed, xp0, yp0, zp0));
    c100 = ValCoord(Hash(seed, xp1, yp0, zp0));
    c010 = ValCoord(Hash(seed, xp0, yp1, zp0));
    c110 = ValCoord(Hash(seed, xp1, yp1, zp0));
    c001 = ValCoord(Hash(seed, xp0, yp0, zp1));
    c101 = ValCoord(Hash(seed, xp1, yp0, zp1));
    c011 = ValCoord(Hash(seed, xp0, yp1, zp1));
    c111 = ValCoord(Hash(seed, xp1, yp1, zp1));
  } else {
    // Offsets measured from the far corners, hence zero or negative.
    const float xd1 = xd0 - 1.0f, yd1 = yd0 - 1.0f, zd1 = zd0 - 1.0f;
    c000 = GradCoord(Hash(seed, xp0, yp0, zp0), xd0, yd0, zd0);
    c100 = GradCoord(Hash(seed, xp1, yp0, zp0), xd1, yd0, zd0);
    c010 = GradCoord(Hash(seed, xp0, yp1, zp0), xd0, yd1, zd0);
    c110 = GradCoord(Hash(seed, xp1, yp1, zp0), xd1, yd1, zd0);
    c001 = GradCoord(Hash(seed, xp0, yp0, zp1), xd0, yd0, zd1);
    c101 = GradCoord(Hash(seed, xp1, yp0, zp1), xd1, yd0, zd1);
    c011 = GradCoord(Hash(seed, xp0, yp1, zp1), xd0, yd1, zd1);
    c111 = GradCoord(Hash(seed, xp1, yp1, zp1), xd1, yd1, zd1);
  }
  const float l00 = Lerp(c000, c100, xs), l10 = Lerp(c010, c110, xs);
  const float l01 = Lerp(c001, c101, xs), l11 = Lerp(c011, c111, xs);
  const float l0 = Lerp(l00, l10, ys), l1 = Lerp(l01, l11, ys);
  const float n = Lerp(l0, l1, zs);
  return type == NoiseType::Value ? n : n * GRADIENT_SCALE;
}

// Maps [-1, 1] into itself: n = 0.25 becomes -0.5 for Billow and 0.5 for Ridged.
inline float Shape(FractalType f, float n) {
  switch (f) {
    case FractalType::Billow: return std::fabs(n) * 2.0f - 1.0f;
    case FractalType::Ridged: return 1.0f - std::fabs(n) * 2.0f;
    case FractalType::FBm: break;
  }
  return n;
}

// With this argument order a NaN passes through unchanged.
inline float Clamp1(float v) { return std::min(std::max(v, -1.0f), 1.0f); }

inline float FractalNoise(const NoiseParams& p, float x, float y, float z) {
  x = x * p.frequency;
  y = y * p.frequency;
  z = z * p.frequency;
  float sum = 0.0f;
  float amp = 1.0f;
  for (std::int32_t o = 0; o < p.octaves; ++o) {
    // Each octave gets its own seed, so octaves do not repeat one lattice pattern; the unsigned
    // sum may wrap.
    const float n = SingleNoise(p.noiseType, p.seed + static_cast<std::uint32_t>(o), x, y, z);
    sum = sum + Shape(p.fractalType, n) * amp;
    x = x * p.lacunarity;
    y = y * p.lacunarity;
    z = z * p.lacunarity;
    amp = amp * p.gain;
  }
  return Clamp1(sum * p.bounding);
}

}  // namespace pl::noise::detail
