// The many-point calls of ScalarNoise against its one-point calls, value for value.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "noise/ScalarNoise.h"

namespace pl::noise {
namespace {

struct PointCase {
  const char* name;
  NoiseType type;
  FractalType fractal;
  int octaves;
  float frequency;
  float perturbAmp;
};

class ManyPoints : public ::testing::TestWithParam<PointCase> {};

// Bit for bit: the generators' lattices must not depend on which call computed them. Counts
// that are not a multiple of any lane count and longer than one internal block are included.
TEST_P(ManyPoints, SameBitsAsOnePointAtATime) {
  const PointCase& c = GetParam();
  NoiseSettings s;
  s.noiseType = c.type;
  s.fractalType = c.fractal;
  s.octaves = c.octaves;
  s.frequency = c.frequency;
  s.perturbAmp = c.perturbAmp;
  s.perturbFrequency = 0.03f;
  const ScalarNoise noise(s);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f);
  for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{729}, std::size_t{1000}}) {
    std::vector<float> x(n), y(n), z(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = coord(rng);
      y[i] = i % 5 == 0 ? 0.0f : coord(rng);
      z[i] = coord(rng);
    }
    noise.GetNoise(x.data(), y.data(), z.data(), out.data(), n);
    std::vector<float> px = x, py = y, pz = z;
    noise.GradientPerturb(px.data(), py.data(), pz.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const float expected = noise.GetNoise(x[i], y[i], z[i]);
      ASSERT_EQ(std::memcmp(&expected, &out[i], sizeof(float)), 0) << c.name << " point " << i << " of " << n;
      float ex = x[i], ey = y[i], ez = z[i];
      noise.GradientPerturb(ex, ey, ez);
      ASSERT_EQ(ex, px[i]) << c.name << " point " << i;
      ASSERT_EQ(ey, py[i]) << c.name << " point " << i;
      ASSERT_EQ(ez, pz[i]) << c.name << " point " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ManyPoints,
    ::testing::Values(PointCase{"GradientFBm", NoiseType::Gradient, FractalType::FBm, 3, 0.008f, 8.0f},
                      PointCase{"GradientBillow", NoiseType::Gradient, FractalType::Billow, 4, 0.015f, 0.0f},
                      PointCase{"GradientRidged", NoiseType::Gradient, FractalType::Ridged, 1, 0.05f, 2.5f},
                      PointCase{"ValueFBm", NoiseType::Value, FractalType::FBm, 2, 0.02f, 1.0f},
                      PointCase{"ValueRidged", NoiseType::Value, FractalType::Ridged, 5, 0.1f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pl::noise
