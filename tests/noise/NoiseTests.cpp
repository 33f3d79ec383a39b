/*
 * Checks the noise code by computing each result a second, simpler way and asking for exactly
 * equal floats or bytes. ScalarNoise, one point at a time, is the yardstick for the lattices of
 * BatchNoise, and UpsampleReference is the one for UpsampleLatticeToBytes. Lattices are flat
 * arrays with z running fastest, an index order the tests and the code under test must share. The
 * EveryTarget tests repeat the comparisons on each SIMD target by switching a setting that holds
 * for the whole process, so their fixture puts it back afterwards. The remaining tests cover
 * range, seeds, perturbation, validation and use from several threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "hwy/targets.h"
#include "noise/BatchNoise.h"
#include "noise/LatticeUpsample.h"
#include "noise/ScalarNoise.h"

namespace pl::noise {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SettingsCase {
  const char* name;
  NoiseSettings settings;
};

// Fields not passed here, such as gain, lacunarity and the perturbation, keep their defaults.
NoiseSettings Make(NoiseType t, FractalType f, int octaves, float freq, int seed) {
  NoiseSettings s;
  s.noiseType = t;
  s.fractalType = f;
  s.octaves = octaves;
  s.frequency = freq;
  s.seed = seed;
  return s;
}

class BatchMatchesScalar : public ::testing::TestWithParam<SettingsCase> {};

// The batch lattice must sample exactly the scalar positions (start + i) * scale and agree with
// the scalar value there; lattices of 9 and 17 per axis, and one not a multiple of any lane
// count, over negative and positive starts.
TEST_P(BatchMatchesScalar, SameValuesAtSamePositions) {
  const NoiseSettings& s = GetParam().settings;
  const ScalarNoise scalar(s);
  const BatchNoise batch(s);
  struct Lattice {
    int sx, sy, sz, nx, ny, nz;
    float scale;
  };
  // Starts count in lattice steps, not in world units: the first lattice runs in x from -16 * 4 =
  // -64 to (-16 + 8) * 4 = -32.
  const Lattice lattices[] = {{-16, 8, 24, 9, 9, 9, 4.0f}, {32, -48, 0, 17, 17, 17, 2.0f}, {5, 7, -3, 3, 5, 7, 1.0f}};
  for (const Lattice& l : lattices) {
    const std::vector<float> set = batch.GetNoiseSet(l.sx, l.sy, l.sz, l.nx, l.ny, l.nz, l.scale);
    ASSERT_EQ(set.size(), static_cast<std::size_t>(l.nx * l.ny * l.nz));
    // The largest difference is gathered first, so a mismatch gives one failure per lattice rather
    // than one per point.
    float maxDiff = 0.0f;
    for (int i = 0; i < l.nx; ++i)
      for (int j = 0; j < l.ny; ++j)
        for (int k = 0; k < l.nz; ++k) {
          // The index is added as an integer and multiplied once. Adding up scaled steps instead
          // could round differently and break the exact comparison.
          const float x = static_cast<float>(l.sx + i) * l.scale;
          const float y = static_cast<float>(l.sy + j) * l.scale;
          const float z = static_cast<float>(l.sz + k) * l.scale;
          const float expected = scalar.GetNoise(x, y, z);
          // In the 3 x 5 x 7 lattice the point (1, 2, 3) is at (1 * 5 + 2) * 7 + 3 = 52.
          const float got = set[static_cast<std::size_t>((i * l.ny + j) * l.nz + k)];
          maxDiff = std::max(maxDiff, std::fabs(expected - got));
        }
    // Both sides run the same single-precision operations in the same order.
    EXPECT_EQ(maxDiff, 0.0f) << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BatchMatchesScalar,
    ::testing::Values(SettingsCase{"GradientFBm1", Make(NoiseType::Gradient, FractalType::FBm, 1, 0.02f, 1)},
                      SettingsCase{"GradientFBm4", Make(NoiseType::Gradient, FractalType::FBm, 4, 0.013f, 7)},
                      SettingsCase{"GradientRidged3", Make(NoiseType::Gradient, FractalType::Ridged, 3, 0.01f, -5)},
                      SettingsCase{"GradientBillow2", Make(NoiseType::Gradient, FractalType::Billow, 2, 0.03f, 99)},
                      SettingsCase{"ValueFBm3", Make(NoiseType::Value, FractalType::FBm, 3, 0.05f, 3)},
                      SettingsCase{"ValueRidged2", Make(NoiseType::Value, FractalType::Ridged, 2, 0.02f, 11)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScalarNoise, StaysWithinUnitRangeAndVaries) {
  for (NoiseType t : {NoiseType::Gradient, NoiseType::Value}) {
    const ScalarNoise n(Make(t, FractalType::FBm, 1, 0.1f, 42));
    // Each bound starts at the opposite end of the range, so the samples have to pull it across.
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 20000; ++i) {
      // The three coordinates advance at different rates: i = 100 gives x = 3 * 0.731, y = 0.377
      // and z = 5.
      const float v = n.GetNoise(static_cast<float>(i % 97) * 0.731f, static_cast<float>(i / 97) * 0.377f,
                                 static_cast<float>(i) * 0.05f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    // Coherent noise of one octave spreads well beyond a narrow band.
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
  }
}

TEST(ScalarNoise, GradientNoiseIsZeroAtLatticePoints) {
  // Every gradient is dotted with a zero offset at an integer point.
  const ScalarNoise n(Make(NoiseType::Gradient, FractalType::FBm, 1, 1.0f, 5));
  EXPECT_EQ(n.GetNoise(3.0f, -7.0f, 12.0f), 0.0f);
  // The same field away from the integer points, so a noise that is zero everywhere cannot pass.
  EXPECT_NE(n.GetNoise(3.5f, -7.25f, 12.5f), 0.0f);
}

TEST(ScalarNoise, SeedChangesTheField) {
  const ScalarNoise a(Make(NoiseType::Gradient, FractalType::FBm, 2, 0.05f, 1));
  const ScalarNoise b(Make(NoiseType::Gradient, FractalType::FBm, 2, 0.05f, 2));
  int differ = 0;
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i) * 1.37f;
    if (a.GetNoise(x, 0.5f, -x) != b.GetNoise(x, 0.5f, -x)) ++differ;
  }
  // Up to nine chance matches are allowed, since two seeds may agree at single points.
  EXPECT_GT(differ, 90);
}

TEST(ScalarNoise, PerturbationIsBoundedBySmoothAmplitude) {
  NoiseSettings s = Make(NoiseType::Gradient, FractalType::FBm, 1, 0.02f, 9);
  s.perturbAmp = 10.0f;
  s.perturbFrequency = 0.05f;
  const ScalarNoise n(s);
  float largest = 0.0f;
  for (int i = 0; i < 5000; ++i) {
    const float x0 = static_cast<float>(i % 71) * 1.3f, y0 = static_cast<float>(i / 71) * 0.9f,
                z0 = static_cast<float>(i) * 0.11f;
    // GradientPerturb overwrites its arguments, so the starting point is kept apart to measure the
    // shift.
    float x = x0, y = y0, z = z0;
    n.GradientPerturb(x, y, z);
    // The small extra allows for rounding when the shift is added to the coordinate.
    EXPECT_LE(std::fabs(x - x0), 10.0f + 1e-4f);
    EXPECT_LE(std::fabs(y - y0), 10.0f + 1e-4f);
    EXPECT_LE(std::fabs(z - z0), 10.0f + 1e-4f);
    largest = std::max(largest, std::fabs(y - y0));
    // Smooth: a tiny step of the input moves the output only a little.
    float x2 = x0 + 0.01f, y2 = y0, z2 = z0;
    // At frequency 0.05 a step of 0.01 is only 0.0005 of a noise cell, so a jump in the shift
    // would mean a break in the field.
    n.GradientPerturb(x2, y2, z2);
    EXPECT_LT(std::fabs(y2 - y), 0.1f);
  }
  // Guards against a perturbation that keeps within its bound by hardly moving anything.
  EXPECT_GT(largest, 3.0f);

  s.perturbAmp = 0.0f;
  // The changed settings need a new object. An amplitude of zero is valid and must return the
  // input bit for bit.
  const ScalarNoise still(s);
  float x = 1.5f, y = 2.5f, z = 3.5f;
  still.GradientPerturb(x, y, z);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(z, 3.5f);
}

TEST(NoiseSettings, BadFieldsAreNamed) {
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*apply)(NoiseSettings&);
    const char* field;
  };
  // Each row spoils one field of otherwise default settings, so the message can only be about that
  // field. NaN needs its own row: every ordered comparison with it is false, so a test such as
  // frequency <= 0 would let it through.
  const Case cases[] = {
      {[](NoiseSettings& s) { s.octaves = 0; }, "octaves"},
      {[](NoiseSettings& s) { s.octaves = 17; }, "octaves"},
      {[](NoiseSettings& s) { s.frequency = 0.0f; }, "frequency"},
      {[](NoiseSettings& s) { s.frequency = NAN; }, "frequency"},
      {[](NoiseSettings& s) { s.gain = -1.0f; }, "gain"},
      {[](NoiseSettings& s) { s.lacunarity = INFINITY; }, "lacunarity"},
      {[](NoiseSettings& s) { s.perturbAmp = -0.5f; }, "perturbAmp"},
      {[](NoiseSettings& s) { s.perturbFrequency = 0.0f; }, "perturbFrequency"},
  };
  for (const Case& c : cases) {
    NoiseSettings s;
    c.apply(s);
    const std::string err = ValidateNoiseSettings(s);
    // rfind from position 0 returns 0 only when the message begins with the field's name.
    EXPECT_EQ(err.rfind(c.field, 0), 0u) << err;
    EXPECT_THROW(ScalarNoise{s}, std::invalid_argument);
    EXPECT_THROW(BatchNoise{s}, std::invalid_argument);
  }
  // An empty message means valid, and the defaults must be.
  EXPECT_EQ(ValidateNoiseSettings(NoiseSettings{}), "");
}

TEST(NoiseSettings, NamesRoundTrip) {
  for (NoiseType t : {NoiseType::Gradient, NoiseType::Value}) {
    // back starts as the enumerator with value 0, which may already equal t, so the parser's
    // return value is checked too.
    NoiseType back{};
    ASSERT_TRUE(ParseNoiseType(NoiseTypeName(t), back));
    EXPECT_EQ(back, t);
  }
  for (FractalType f : {FractalType::FBm, FractalType::Billow, FractalType::Ridged}) {
    FractalType back{};
    ASSERT_TRUE(ParseFractalType(FractalTypeName(f), back));
    EXPECT_EQ(back, f);
  }
  NoiseType t{};
  EXPECT_FALSE(ParseNoiseType("Perlin", t));
}

TEST(BatchNoise, EmptyForNonPositiveSizes) {
  const BatchNoise b;
  EXPECT_TRUE(b.GetNoiseSet(0, 0, 0, 0, 9, 9).empty());
  // Turned into a size_t, a negative count would become a huge size, so it has to be caught before
  // that.
  EXPECT_TRUE(b.GetNoiseSet(0, 0, 0, 9, -1, 9).empty());
}

TEST(BatchNoise, SIMDLevelIsAKnownLevel) {
  const int level = BatchNoise::SIMDLevel();
  EXPECT_GE(level, 0);
  EXPECT_LE(level, 9);
  // "other" is the name for a level the table does not know.
  EXPECT_STRNE(BatchNoise::SIMDLevelName(level), "other");
#if defined(__x86_64__)
  // Every x86-64 CPU this runs on has at least SSSE3.
  EXPECT_GE(level, 1);
#endif
}

TEST(BatchNoise, ConcurrentReadsGiveTheSameLattice) {
  const BatchNoise b(Make(NoiseType::Gradient, FractalType::FBm, 4, 0.01f, 3));
  const ScalarNoise s(Make(NoiseType::Gradient, FractalType::FBm, 4, 0.01f, 3));
  const std::vector<float> reference = b.GetNoiseSet(0, 0, 0, 17, 17, 17, 2.0f);
  // One counter per thread, so no lock is needed: threads may write different elements of a
  // vector<int> at once, which would not hold for vector<bool>.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < 20; ++r) {
        if (b.GetNoiseSet(0, 0, 0, 17, 17, 17, 2.0f) != reference) ++mismatches[t];
        // Lattice point (1, 2, 3) at scale 2 is the position (2, 4, 6), so the scalar object is
        // read from all threads as well.
        if (s.GetNoise(2.0f, 4.0f, 6.0f) != reference[(1 * 17 + 2) * 17 + 3]) ++mismatches[t];
      }
    });
  }
  // The counters may be read only after every thread has been joined.
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace pl::noise

// [SECTION] Every SIMD target this CPU runs gives the same values

namespace pl::noise {
namespace {

// The plain formula of the terrain's fill pass, for one cell.
std::uint8_t UpsampleReference(const std::vector<float>& L, int s, int x, int y, int z) {
  // 32 >> s cells per axis need one more point to close the last cell: 33 points for s = 0, 17 for
  // s = 1 and 2 for s = 5.
  const int n = (32 >> s) + 1;
  const float scale = 1.0f / static_cast<float>(1 << s);
  auto axis = [scale](int c, int& i0) {
    // Samples the middle of the cell. With s = 1, c = 5 gives 5.5 * 0.5 = 2.75, so i0 = 2 and the
    // weight is 0.75; c = 31 gives 15.75, whose upper neighbour 16 is the last point.
    const float f = (static_cast<float>(c) + 0.5f) * scale;
    i0 = static_cast<int>(f);
    return f - static_cast<float>(i0);
  };
  int x0, y0, z0;
  const float tx = axis(x, x0), ty = axis(y, y0), tz = axis(z, z0);
  auto at = [&](int i, int j, int k) { return L[static_cast<std::size_t>((i * n + j) * n + k)]; };
  // Blends along x, then y, then z. Another order would be equal on paper but could round
  // differently, and the tests compare bytes exactly.
  const float a0 = at(x0, y0, z0) + tx * (at(x0 + 1, y0, z0) - at(x0, y0, z0));
  const float a1 = at(x0, y0 + 1, z0) + tx * (at(x0 + 1, y0 + 1, z0) - at(x0, y0 + 1, z0));
  const float b0 = at(x0, y0, z0 + 1) + tx * (at(x0 + 1, y0, z0 + 1) - at(x0, y0, z0 + 1));
  const float b1 = at(x0, y0 + 1, z0 + 1) + tx * (at(x0 + 1, y0 + 1, z0 + 1) - at(x0, y0 + 1, z0 + 1));
  const float A = a0 + ty * (a1 - a0), B = b0 + ty * (b1 - b0);
  float d = A + tz * (B - A);
  // The order of the arguments matters for NaN: std::max returns its first argument when the
  // comparison is false, so NaN becomes -8 and ends as byte 0.
  d = std::max(-8.0f, d);
  d = std::min(8.0f, d);
  // Maps -8 to 0 and 8 to 255. Zero gives 127.5, cut to 127, which counts as open because solid
  // starts at 128.
  return static_cast<std::uint8_t>(static_cast<int>(d * 15.9375f + 127.5f));
}

class EveryTarget : public ::testing::Test {
 protected:
  // The choice of target holds for the whole process and would otherwise reach the tests that run
  // after this one.
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }  // back to the real CPU
};

TEST_F(EveryTarget, BatchNoiseAndUpsamplingMatchTheScalarFormulas) {
  NoiseSettings s = Make(NoiseType::Gradient, FractalType::Ridged, 4, 0.011f, 17);
  const ScalarNoise scalar(s);
  // Built once, before any target is forced, so the loop only tests each target if the batch code
  // picks its target at the call and not at construction.
  const BatchNoise batch(s);
  // A lattice with values inside and beyond the +-8 clamp, for s = 1 and s = 2.
  std::vector<std::uint8_t> bytes(32768);
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  std::set<int> levels;
  for (std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    // A set drops repeats, so its size at the end tells whether two targets reported the same
    // level.
    levels.insert(BatchNoise::SIMDLevel());
    const std::vector<float> set = batch.GetNoiseSet(-7, 3, 11, 9, 9, 9, 4.0f);
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j)
        for (int k = 0; k < 9; ++k)
          ASSERT_EQ(set[static_cast<std::size_t>((i * 9 + j) * 9 + k)],
                    scalar.GetNoise(static_cast<float>(-7 + i) * 4.0f, static_cast<float>(3 + j) * 4.0f,
                                    static_cast<float>(11 + k) * 4.0f))
              << hwy::TargetName(target);
    for (int step : {1, 2}) {
      const int n = (32 >> step) + 1;
      std::vector<float> lattice(static_cast<std::size_t>(n * n * n));
      for (std::size_t i = 0; i < lattice.size(); ++i)
        lattice[i] = scalar.GetNoise(static_cast<float>(i % 37), static_cast<float>(i / 37), 1.5f) * 24.0f;
      // The neutral starting values for gathering "any" and "all" over the cells.
      bool anySolid = false, allSolid = true;
      UpsampleLatticeToBytes(lattice.data(), step, bytes.data(), anySolid, allSolid);
      bool sawSolid = false, sawOpen = false;
      for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
          for (int z = 0; z < 32; ++z) {
            // Five bits per axis with z lowest: cell (1, 2, 3) is byte 1024 + 64 + 3 = 1091.
            const std::uint8_t b = bytes[static_cast<std::size_t>((x << 10) | (y << 5) | z)];
            ASSERT_EQ(b, UpsampleReference(lattice, step, x, y, z))
                << hwy::TargetName(target) << " s=" << step << " " << x << "," << y << "," << z;
            sawSolid |= b >= 128;
            sawOpen |= b < 128;
          }
      EXPECT_EQ(anySolid, sawSolid);
      // The flags are checked against the bytes themselves: allSolid must hold exactly when no
      // byte is below 128.
      EXPECT_EQ(allSolid, !sawOpen);
    }
  }
  // Each target reports a level of its own.
  EXPECT_EQ(levels.size(), targets.size());
}

// Every lattice step, on lattices whose values reach far past the clamp (beyond what a byte
// conversion without the clamp could hold), sit on it exactly, or are not numbers at all.
TEST_F(EveryTarget, UpsamplingMatchesTheFormulaAtEveryStepAndExtremeValue) {
  enum class Kind { Huge, OnTheClamp, NotFinite };
  const Kind kinds[] = {Kind::Huge, Kind::OnTheClamp, Kind::NotFinite};
  std::vector<std::uint8_t> bytes(32768);
  for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (int step = 0; step <= 5; ++step) {
      for (Kind kind : kinds) {
        const int n = (32 >> step) + 1;
        std::vector<float> lattice(static_cast<std::size_t>(n * n * n));
        // The seed differs for each step and kind but not for each target, so every target is
        // given the same lattices and a failure can be repeated.
        std::uint32_t h = 12345u + static_cast<std::uint32_t>(step * 3) + static_cast<std::uint32_t>(kind);
        for (float& v : lattice) {
          // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
          // every platform.
          h = h * 1664525u + 1013904223u;
          // The shift leaves 24 bits, which a float holds exactly, and 16777216 is 2 to the 24th.
          const float u = static_cast<float>(h >> 8) / 16777216.0f - 0.5f;  // [-0.5, 0.5)
          switch (kind) {
            // Values up to 5e29 still fit a float but no int, so the clamp has to come before the
            // conversion.
            case Kind::Huge: v = u * 1e30f; break;
            // About a quarter of the points are 8, a quarter -8 and the rest lie within 8.5 of
            // zero, on both sides of the clamp.
            case Kind::OnTheClamp: v = (h & 3) == 0 ? 8.0f : (h & 3) == 1 ? -8.0f : u * 17.0f; break;
            case Kind::NotFinite:
              // Infinities also make NaN on the way, as inf - inf in a blend, so cells without a
              // NaN corner can reach the NaN case too.
              v = (h & 31) == 0   ? std::numeric_limits<float>::quiet_NaN()
                  : (h & 31) == 1 ? std::numeric_limits<float>::infinity()
                  : (h & 31) == 2 ? -std::numeric_limits<float>::infinity()
                                  : u * 40.0f;
              break;
          }
        }
        // Reset for each lattice, so that no result carries over from the one before.
        bool anySolid = false, allSolid = true;
        UpsampleLatticeToBytes(lattice.data(), step, bytes.data(), anySolid, allSolid);
        bool sawSolid = false, sawOpen = false;
        for (int x = 0; x < 32; ++x)
          for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z) {
              const std::uint8_t b = bytes[static_cast<std::size_t>((x << 10) | (y << 5) | z)];
              ASSERT_EQ(b, UpsampleReference(lattice, step, x, y, z))
                  << hwy::TargetName(target) << " s=" << step << " kind " << static_cast<int>(kind) << " at " << x
                  << "," << y << "," << z;
              sawSolid |= b >= 128;
              sawOpen |= b < 128;
            }
        EXPECT_EQ(anySolid, sawSolid);
        EXPECT_EQ(allSolid, !sawOpen);
      }
    }
  }
}

}  // namespace
}  // namespace pl::noise

namespace pl::noise {
namespace {

// The perturbation's three fields share their lattice cell; each equals the single gradient
// noise of its seed at the perturbation frequency, scaled by the amplitude.
TEST(ScalarNoise, PerturbationAxesAreTheSingleNoiseOfThreeSeeds) {
  NoiseSettings s = Make(NoiseType::Gradient, FractalType::FBm, 1, 0.02f, 40);
  s.perturbAmp = 5.0f;
  s.perturbFrequency = 0.03f;
  const ScalarNoise n(s);
  for (int i = 0; i < 200; ++i) {
    // x runs from -90 to about 248 and z is zero or negative, so cells on both sides of the origin
    // are covered.
    const float x0 = static_cast<float>(i) * 1.7f - 90.0f, y0 = static_cast<float>(i % 13) * 3.1f,
                z0 = static_cast<float>(i % 7) * -2.3f;
    float x = x0, y = y0, z = z0;
    n.GradientPerturb(x, y, z);
    // Taken from the unmoved point for all three axes. If y were looked up after x had been
    // shifted, the results would differ.
    const float px = x0 * 0.03f, py = y0 * 0.03f, pz = z0 * 0.03f;
    // x uses the seed itself, y the seed plus one and z the seed plus two. The noise is clamped
    // before it is scaled, which keeps each shift within the amplitude of 5.
    EXPECT_EQ(x, x0 + detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, 40u, px, py, pz)) * 5.0f);
    EXPECT_EQ(y, y0 + detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, 41u, px, py, pz)) * 5.0f);
    EXPECT_EQ(z, z0 + detail::Clamp1(detail::SingleNoise(NoiseType::Gradient, 42u, px, py, pz)) * 5.0f);
  }
}

}  // namespace
}  // namespace pl::noise
