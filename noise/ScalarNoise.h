#pragma once
// Scalar coherent noise: the value at one point and the gradient perturbation of one point.
// Immutable once constructed, so any number of threads may read one object at once.
#include <cstddef>

#include "noise/NoiseSettings.h"
#include "noise/NoiseCore.h"

namespace pl::noise {

class ScalarNoise {
 public:
  // Throws std::invalid_argument naming the bad field when the settings are unusable.
  explicit ScalarNoise(const NoiseSettings& settings = {});

  const NoiseSettings& settings() const { return settings_; }

  // Fractal noise at a point in world voxel units, within [-1, 1].
  float GetNoise(float x, float y, float z) const;

  // Moves the point by a smooth offset of at most perturbAmp on each axis.
  void GradientPerturb(float& x, float& y, float& z) const;

  // The same two calls for n points at once (x[i], y[i], z[i]), computed with SIMD: each result
  // is exactly what the one-point call gives for that point.
  void GetNoise(const float* x, const float* y, const float* z, float* out, std::size_t n) const;
  void GradientPerturb(float* x, float* y, float* z, std::size_t n) const;

 private:
  NoiseSettings settings_;
  detail::NoiseParams params_;
};

}  // namespace pl::noise
