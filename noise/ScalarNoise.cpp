/*
 * Evaluates noise and point perturbation for one settings object, singly or over arrays. The
 * constructor validates and folds the settings once, throwing before an object exists if they are
 * bad; later calls only read that state. One-point calls use the scalar formulas, while array
 * calls hand over to the batch kernels.
 */
#include "noise/ScalarNoise.h"

#include "noise/BatchNoise.h"

namespace pl::noise {

ScalarNoise::ScalarNoise(const NoiseSettings& settings) : settings_(settings), params_(detail::MakeParams(settings)) {}

// Out of line so that it is compiled with the library's floating-point flags.
float ScalarNoise::GetNoise(float x, float y, float z) const { return detail::FractalNoise(params_, x, y, z); }

void ScalarNoise::GradientPerturb(float& x, float& y, float& z) const {
  const float amp = settings_.perturbAmp;
  if (amp == 0.0f) return;
  const float f = settings_.perturbFrequency;
  // Taken before x, y and z are overwritten, so all three fields are sampled at the original
  // point.
  const float px = x * f, py = y * f, pz = z * f;
  const std::uint32_t seed = params_.seed;
  // Three decorrelated gradient fields, one per axis; each clamped so |offset| <= amp.
  const float dx = detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed, px, py, pz));
  const float dy = detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed + 1u, px, py, pz));
  const float dz = detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, seed + 2u, px, py, pz));
  // With amp = 4, a sample of 0.5 moves x by 2.
  x = x + dx * amp;
  y = y + dy * amp;
  z = z + dz * amp;
}

void ScalarNoise::GetNoise(const float* x, const float* y, const float* z, float* out, std::size_t n) const {
  detail::NoiseAtPoints(params_, x, y, z, n, out);
}

void ScalarNoise::GradientPerturb(float* x, float* y, float* z, std::size_t n) const {
  // Same early exit as the one-point form: the arrays stay untouched.
  if (settings_.perturbAmp == 0.0f) return;
  detail::PerturbPoints(params_.seed, settings_.perturbFrequency, settings_.perturbAmp, x, y, z, n);
}

}  // namespace pl::noise
