#pragma once
// Scalar coherent noise: the value at one point and the gradient perturbation of one point.
// Immutable once constructed, so any number of threads may read one object at once.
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

 private:
  NoiseSettings settings_;
  detail::NoiseParams params_;
};

}  // namespace pl::noise
