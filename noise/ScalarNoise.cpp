#include "noise/ScalarNoise.h"

namespace pl::noise {

ScalarNoise::ScalarNoise(const NoiseSettings& settings)
    : settings_(settings), params_(detail::MakeParams(settings)) {}

// Out of line so that it is compiled with the library's floating-point flags.
float ScalarNoise::GetNoise(float x, float y, float z) const {
  return detail::FractalNoise(params_, x, y, z);
}

void ScalarNoise::GradientPerturb(float& x, float& y, float& z) const {
  const float amp = settings_.perturbAmp;
  if (amp == 0.0f) return;
  const float f = settings_.perturbFrequency;
  const float px = x * f, py = y * f, pz = z * f;
  const std::uint32_t seed = params_.seed;
  // Three decorrelated gradient fields, one per axis; each clamped so |offset| <= amp.
  const float dx = detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed, px, py, pz));
  const float dy =
      detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed + 1u, px, py, pz));
  const float dz =
      detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed + 2u, px, py, pz));
  x = x + dx * amp;
  y = y + dy * amp;
  z = z + dz * amp;
}

}  // namespace pl::noise
