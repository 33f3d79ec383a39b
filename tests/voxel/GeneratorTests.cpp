/*
 * Checks how terrain generators turn a coarse lattice of densities into a chunk's voxels, fill
 * type and colours. The first tests feed the shared base class a lattice computed from a plain
 * function, so the interpolation can be worked out by hand. The next ones run the concrete
 * generators, mostly on noise that is zero at each sampled point, through the bounds check and
 * then the voxel pass. Noise sources are assigned before Configure wherever a test calls it. The
 * last tests compare batch with scalar sampling, and chunks made by several threads with one made
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "TestWorld.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"

namespace VoxelEngine {
namespace {

using pl::noise::BatchNoise;
using pl::noise::FractalType;
using pl::noise::NoiseSettings;
using pl::noise::NoiseType;
using pl::noise::ScalarNoise;

// Opens the lattice machinery to the tests; the lattice itself comes from a function of the
// lattice point's world position.
class LatticeGenerator : public TerrainGeneratorBase {
  // A generator whose lattice values come from fn, with the base class's lattice members made
  // callable from the tests. The step has to be set and fn assigned before a chunk is generated.
  PL_COMPONENT(LatticeGenerator)
 public:
  static void describe(pl::Describe<LatticeGenerator>&) {}
  using TerrainGeneratorBase::FillChunk;
  using TerrainGeneratorBase::InterpLookupIndex;
  using TerrainGeneratorBase::SetInterpBitStep;
  using TerrainGeneratorBase::VoxelInterpLookup;
  // Takes world coordinates, not lattice indices. Calling it while empty throws
  // std::bad_function_call.
  std::function<float(float, float, float)> fn;

  // Samples fn at each lattice point of chunk c. With z innermost, point (i, j, k) lands at (i * n
  // + j) * n + k, the order the base class reads; another loop order would swap axes in the
  // voxels.
  std::vector<float> Lattice(const Vector3i& c) const {
    std::vector<float> l;
    for (int i = 0; i < interpSize; ++i)
      for (int j = 0; j < interpSize; ++j)
        for (int k = 0; k < interpSize; ++k)
          l.push_back(fn(LatticeCoord(c.x, i), LatticeCoord(c.y, j), LatticeCoord(c.z, k)));
    return l;
  }
  void GenerateChunk(Chunk& chunk) const override { FillChunk(chunk, Lattice(chunk.chunkPos)); }
  pl::Color32 DensityColor(Voxel) const override { return {}; }
  const char* Name() const override { return "LatticeGenerator"; }
};

// A step of s puts lattice points 2^s voxels apart. A side of 32 voxels at step 2 needs 32 / 4 + 1
// = 9 points, the extra one closing the far side, and the last index is (8 * 9 + 8) * 9 + 8 = 728,
// one less than 9 cubed.
TEST(TerrainGeneratorBase, InterpBitStep) {
  LatticeGenerator g;
  g.SetInterpBitStep(2);
  EXPECT_EQ(g.InterpSize(), 9);
  EXPECT_EQ(g.InterpSizeSq(), 81);
  EXPECT_EQ(g.InterpScale(), 0.25f);
  EXPECT_EQ(g.InterpLookupIndex(8, 8, 8), 728);
  g.SetInterpBitStep(1);
  EXPECT_EQ(g.InterpSize(), 17);
  EXPECT_EQ(g.InterpSizeSq(), 289);
  EXPECT_EQ(g.InterpScale(), 0.5f);
}

TEST(TerrainGeneratorBase, ConstantLatticeGivesItsValueClamped) {
  for (float value : {3.0f, -0.5f, 12.0f}) {
    LatticeGenerator g;
    g.SetInterpBitStep(2);
    g.fn = [value](float, float, float) { return value; };
    Chunk c;
    // Null means no voxel has been counted yet. Starting from Solid or Empty, a voxel of the other
    // kind would turn the result into Mixed.
    c.fillType = Chunk::FillType::Null;
    g.GenerateChunk(c);
    // Of the three values only 12 is out of range and is cut to 8, so an upper limit is enough
    // here.
    const Voxel expected(std::min(value, 8.0f));
    for (const Voxel& v : c.voxelData) ASSERT_EQ(v, expected) << value;
    EXPECT_EQ(c.fillType, value > 0 ? Chunk::FillType::Solid : Chunk::FillType::Empty);
  }
}

TEST(TerrainGeneratorBase, FlatGroundSitsHalfAVoxelBelowTheSamplePoints) {
  // Lattice value -Y: voxel y of chunk row 0 gets -(y + 0.5), all open; the chunk below has
  // density 0.5 at its top layer (world y = -1): solid.
  for (int step : {1, 2}) {
    LatticeGenerator g;
    g.SetInterpBitStep(step);
    g.fn = [](float, float y, float) { return -y; };
    Chunk c, below;
    c.Setup(Vector3i(2, 0, -3));
    below.Setup(Vector3i(2, -1, -3));
    g.GenerateChunk(c);
    g.GenerateChunk(below);
    // The function depends on y alone, so a single column stands for the whole chunk.
    for (int y = 0; y < 32; ++y) { EXPECT_EQ(c.GetVoxel(7, y, 19), Voxel(-(static_cast<float>(y) + 0.5f))) << y; }
    EXPECT_EQ(c.fillType, Chunk::FillType::Empty);
    EXPECT_EQ(below.GetVoxel(0, 31, 0), Voxel(0.5f));
    EXPECT_TRUE(below.GetVoxel(0, 31, 0).IsSolid());
    EXPECT_EQ(below.fillType, Chunk::FillType::Solid);
  }
}

TEST(TerrainGeneratorBase, FillPassEqualsTheDirectLookupAndReachesTheLastPoint) {
  for (int step : {1, 2}) {
    LatticeGenerator g;
    g.SetInterpBitStep(step);
    // Each axis has a different term, so a mix-up of axes between the two ways of reading the
    // lattice changes the result.
    g.fn = [](float x, float y, float z) { return std::sin(x * 0.37f) * 6.0f + std::cos(z * 0.21f) * 5.0f - y * 0.3f; };
    const Vector3i pos(-1, 0, 2);
    const std::vector<float> lattice = g.Lattice(pos);
    Chunk c;
    c.Setup(pos);
    g.FillChunk(c, lattice);
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        for (int z = 0; z < 32; ++z)
          ASSERT_EQ(c.GetVoxel(x, y, z), Voxel(g.VoxelInterpLookup(x, y, z, lattice))) << x << " " << y << " " << z;
  }
  // Voxel (31, 31, 31) at s = 2 lies at lattice coordinate 7.875: it blends points 7 and 8, and
  // a value only at the last point (8, 8, 8), index 728, reaches it.
  LatticeGenerator g;
  g.SetInterpBitStep(2);
  std::vector<float> lattice(729, 0.0f);
  lattice[728] = 512.0f;
  // The point's weight is 0.875 on each axis, and 512 is 8 cubed, so the result is 7 cubed = 343,
  // which float holds exactly.
  EXPECT_EQ(g.VoxelInterpLookup(31, 31, 31, lattice), 512.0f * 0.875f * 0.875f * 0.875f);
  // Voxel 27 has its centre at 27.5 / 4 = 6.875 on the x axis and blends points 6 and 7, so the
  // value at point 8 must not reach it.
  EXPECT_EQ(g.VoxelInterpLookup(27, 31, 31, lattice), 0.0f);
  Chunk c;
  // A lattice at step 2 has 729 values; one of the wrong length is refused with an exception.
  EXPECT_THROW(g.FillChunk(c, std::vector<float>(100)), std::logic_error);
}

// The fill type is a running summary of the voxels seen so far: the first one decides between
// Solid and Empty, one of the other kind makes it Mixed, and Mixed stays.
TEST(TerrainGeneratorBase, FillTypeUpdates) {
  using F = Chunk::FillType;
  struct Case {
    F from;
    bool solid;
    F to;
  };
  const Case cases[] = {{F::Null, true, F::Solid},   {F::Null, false, F::Empty},  {F::Solid, true, F::Solid},
                        {F::Solid, false, F::Mixed}, {F::Empty, false, F::Empty}, {F::Empty, true, F::Mixed},
                        {F::Mixed, true, F::Mixed},  {F::Mixed, false, F::Mixed}};
  for (const Case& c : cases) {
    Chunk chunk;
    chunk.fillType = c.from;
    TerrainGeneratorBase::ChunkFillUpdate(chunk, c.solid ? Voxel::Solid : Voxel::Empty);
    EXPECT_EQ(chunk.fillType, c.to);
  }
}

TEST(TerrainGeneratorBase, Interpolation) {
  EXPECT_EQ(TerrainGeneratorBase::Lerp(2.0f, 6.0f, 1.5f), 8.0f);  // unclamped
  const pl::Color32 a{150, 150, 150, 255}, b{100, 100, 100, 255};
  // Unlike the float version, the colour blend holds its factor to 0..1, so it stops at the end
  // colours.
  EXPECT_EQ(TerrainGeneratorBase::Lerp(a, b, 1.5f), b);
  EXPECT_EQ(TerrainGeneratorBase::Lerp(a, b, -1.0f), a);
  EXPECT_EQ(TerrainGeneratorBase::Lerp(a, b, 0.5f), (pl::Color32{125, 125, 125, 255}));
  struct Case {
    float f;
    int floor;
  };
  // Negative whole numbers come out one below their own value, -2 as -3, while 0 stays 0. The
  // table pins this result, which differs from std::floor.
  for (const Case& c : {Case{3.5f, 3}, Case{-0.5f, -1}, Case{-2.0f, -3}, Case{0.0f, 0}})
    EXPECT_EQ(TerrainGeneratorBase::FastFloor(c.f), c.floor) << c.f;
}

// [SECTION] The six generators

NoiseSettings Settings(float frequency, int octaves = 1, int seed = 3, FractalType f = FractalType::FBm) {
  NoiseSettings s;
  s.frequency = frequency;
  s.octaves = octaves;
  s.seed = seed;
  s.fractalType = f;
  return s;
}

// Gradient noise at integer frequency is 0 at every lattice point (all whole numbers).
NoiseSettings Zero() { return Settings(1.0f, 3); }

// Runs a generator on one chunk that is reused for each load. A reference returned by an earlier
// Load therefore shows the newest contents.
class GeneratorWorld : public ::testing::Test {
 protected:
  // Asks the bounds check first and generates voxels only if it says so. When generated comes back
  // false, the bounds check has settled the fill type and no voxels were written, so only the fill
  // type is worth checking.
  Chunk& Load(TerrainGeneratorBase& g, const Vector3i& p, bool& generated) {
    chunk.Setup(p);
    generated = chunk.CheckTerrainBounds(g);
    if (generated) chunk.GenerateVoxelData(g);
    return chunk;
  }
  VoxelEngineManager manager;
  Chunk chunk;
  test::NoiseSources sources;
};

TEST_F(GeneratorWorld, AlienPlanetWithZeroNoiseIsFlatAndFloodsOutsideItsBounds) {
  TerrainGenerator_AlienPlanet g;
  g.noiseSources[0] = sources.Scalar(Zero());
  g.Configure();
  EXPECT_EQ(g.MinHeight(), -40.0f);
  EXPECT_EQ(g.MaxHeight(), 40.0f);
  struct Case {
    int y;
    bool generated;
    Chunk::FillType fill;
  };
  // Chunk row -3 ends at world y -64, below the minimum of -40, and is solid without being
  // generated. Row -2 spans -64 to -32 and contains -40, so it has to be generated. Above ground,
  // row 1 contains the maximum of 40, and row 2 starts at 64, past it.
  const Case cases[] = {{-3, false, Chunk::FillType::Solid}, {-2, true, Chunk::FillType::Solid},
                        {-1, true, Chunk::FillType::Solid},  {0, true, Chunk::FillType::Empty},
                        {1, true, Chunk::FillType::Empty},   {2, false, Chunk::FillType::Empty}};
  for (const Case& c : cases) {
    bool generated = false;
    Chunk& ch = Load(g, Vector3i(5, c.y, -2), generated);
    EXPECT_EQ(generated, c.generated) << c.y;
    EXPECT_EQ(ch.fillType, c.fill) << c.y;
  }
}

TEST_F(GeneratorWorld, CrackedSurfaceIsLavaDeepDownAndFollowsDepthAbove) {
  // Zero noise: lattice rows at world y -32..-20 hold 1000000 (y <= 30 * -0.6 = -18), the rows
  // -16..-4 hold -|Y| = Y. A voxel's centre (y + 0.5) blends the two rows around it.
  TerrainGenerator_CrackedSurface g;
  g.noiseSources[0] = sources.Scalar(Zero());
  g.Configure();
  bool generated = false;
  Chunk& c = Load(g, Vector3i(0, -1, 0), generated);
  ASSERT_TRUE(generated);
  for (int y = 0; y < 32; ++y) {
    const int worldY = y - 32;
    const Voxel v = c.GetVoxel(9, y, 17);
    if (worldY <= -17) {
      // Centre at -16.5 or below: at least one row of 1000000 in the blend.
      EXPECT_EQ(v._densityByte, 255) << worldY;
      EXPECT_EQ(g.DensityColor(v), g.lavaColor);
    } else {
      EXPECT_EQ(v, Voxel(static_cast<float>(worldY) + 0.5f)) << worldY;
    }
  }
  // With real noise the band below ground samples height 0 only, so a column's noise term is
  // the same at every depth: there the density grows by one per voxel downwards unless clamped.
  g.noiseSources[0] = sources.Scalar(Settings(0.05f, 2));
  // This refills the fixture's chunk, so c now refers to the voxels made with real noise.
  Load(g, Vector3i(0, -1, 0), generated);
  int columnsChecked = 0;
  for (int x = 0; x < 32; ++x)
    for (int z = 0; z < 32; ++z) {
      bool inRange = true;
      for (int y = 16; y <= 27; ++y) {  // world -16..-5: between rows -16 and -4
        const float d = c.GetVoxel(x, y, z).density();
        // Densities are held to -8..8. A column that comes near either limit has lost its slope
        // there, so it is skipped as a whole.
        inRange = inRange && d > -7.5f && d < 7.5f;
      }
      if (!inRange) continue;
      ++columnsChecked;
      // One byte of density is 16 / 255 = 0.063, so rounding two voxels can shift their difference
      // by up to about 0.125, just inside the tolerance of 0.13.
      for (int y = 16; y < 27; ++y)
        EXPECT_NEAR(c.GetVoxel(x, y + 1, z).density() - c.GetVoxel(x, y, z).density(), 1.0f, 0.13f);
    }
  // Without this the test would pass even if each column had been skipped.
  EXPECT_GT(columnsChecked, 0);
}

TEST_F(GeneratorWorld, DesertFlatWithZeroNoise) {
  TerrainGeneratorSIMD_Desert g;
  g.noiseSetSources = {sources.Batch(Zero()), sources.Batch(Zero())};
  g.Configure();
  // 17 points a side means a lattice point at every second voxel.
  EXPECT_EQ(g.InterpSize(), 17);
  EXPECT_EQ(g.MinHeight(), -20.0f);
  EXPECT_EQ(g.MaxHeight(), 60.0f);
  bool generated = false;
  Chunk& c = Load(g, Vector3i(1, 0, 1), generated);
  ASSERT_TRUE(generated);
  EXPECT_EQ(c.fillType, Chunk::FillType::Empty);  // -Y with Y >= 0: ground at 0
  Load(g, Vector3i(1, -1, 1), generated);
  // The chunk below has its centres at -0.5 down to -31.5, so -Y is positive in each voxel. c sees
  // this because Load reuses the chunk.
  EXPECT_EQ(c.fillType, Chunk::FillType::Solid);
  EXPECT_EQ(g.DensityColor(Voxel::FromByte(135)).r, 223);
  // Bytes 180 and 181 lie on either side of the density where plain stone begins, so the pair pins
  // that limit to one byte.
  EXPECT_EQ(g.DensityColor(Voxel::FromByte(181)), g.stoneColor);  // d = 3.357
  EXPECT_NE(g.DensityColor(Voxel::FromByte(180)), g.stoneColor);  // d = 3.294
  EXPECT_EQ(g.DensityColor(Voxel(7.0f)), g.stoneColor);
}

TEST_F(GeneratorWorld, FloatingIslandsAndCavesNeverFlood) {
  TerrainGeneratorSIMD_FloatingIslands islands;
  islands.noiseSetSources = {sources.Batch(Zero()), sources.Batch(Zero())};
  islands.Configure();
  TerrainGeneratorSIMD_Caves caves;
  caves.noiseSetSources = {sources.Batch(Zero())};
  caves.Configure();
  // Row 100000 lies at world y 3200000. Float still holds whole numbers of that size exactly, so
  // the zero noise stays zero and only a height limit could change the outcome.
  for (int y : {-100000, 0, 100000}) {
    bool generated = false;
    // Both lattices 0: b = -1, (-1 + 0.2) * 20 = -16 everywhere.
    Chunk& c = Load(islands, Vector3i(0, y, 0), generated);
    EXPECT_TRUE(generated);
    EXPECT_EQ(c.fillType, Chunk::FillType::Empty);
    // The value -16 is below the range of a voxel and is stored as the lowest density, -8.
    EXPECT_EQ(c.GetVoxel(3, 4, 5), Voxel(-8.0f));
    // Noise 0 below caveRatio 0.88: (0.88 - 0) * 32 > 8, solid everywhere.
    Load(caves, Vector3i(0, y, 0), generated);
    EXPECT_TRUE(generated);
    EXPECT_EQ(c.fillType, Chunk::FillType::Solid);
  }
  // Byte 135 is a density of about 0.47 and byte 159 one of about 1.98, where the colour has
  // already reached its maximum.
  EXPECT_EQ(caves.DensityColor(Voxel::FromByte(135)), (pl::Color32{126, 126, 126, 255}));
  EXPECT_EQ(caves.DensityColor(Voxel::FromByte(159)), caves.stoneMaxColor);
  // Noise equal to caveRatio gives density 0: byte 127, not solid.
  EXPECT_EQ(Voxel((0.88f - 0.88f) * 32.0f)._densityByte, 127);
}

TEST_F(GeneratorWorld, GrassLandBoundsFollowThePerturbationAmplitude) {
  TerrainGenerator_GrassLand g;
  NoiseSettings perturb = Settings(0.02f);
  perturb.perturbAmp = 10.0f;
  g.noiseSources = {sources.Scalar(Settings(0.01f, 3)), sources.Scalar(perturb)};
  // Configure has to follow the assignment, since the height bounds checked next depend on the
  // sources' perturbation amplitude.
  g.Configure();
  EXPECT_EQ(g.MinHeight(), -30.0f);
  EXPECT_EQ(g.MaxHeight(), 30.0f);
  bool generated = false;
  Load(g, Vector3i(0, -2, 0), generated);  // top -32 < -30
  EXPECT_FALSE(generated);
  EXPECT_EQ(chunk.fillType, Chunk::FillType::Solid);
  Load(g, Vector3i(0, 1, 0), generated);  // bottom 32 > 30
  EXPECT_FALSE(generated);
  EXPECT_EQ(chunk.fillType, Chunk::FillType::Empty);
  // A slot left empty by scene data is named.
  TerrainGenerator_GrassLand missing;
  // Makes two slots and fills only the first, as scene data with a gap would.
  missing.SetNoiseArraySize(2);
  missing.noiseSources[0] = sources.Scalar(Zero());
  try {
    missing.Configure();
    FAIL() << "Configure accepted an empty slot";
  } catch (const std::logic_error& e) {
    // Slots are counted from 0, so the second one is named slot 1. The whole text is compared,
    // generator name included.
    EXPECT_STREQ(e.what(), "TerrainGenerator_GrassLand: noise source slot 1 is not set");
  }
}

// Colours follow from the density and the colour fields alone, so these generators need neither
// noise sources nor Configure.
TEST(DensityColor, Rules) {
  TerrainGenerator_GrassLand grass;
  TerrainGenerator_AlienPlanet alien;
  TerrainGenerator_CrackedSurface cracked;
  TerrainGeneratorSIMD_FloatingIslands islands;
  const Voxel full = Voxel::FromByte(255);
  // GrassLand at d = 8: t = (0.3)^2 = 0.09 from dirt to stone.
  const pl::Color32 g8 = grass.DensityColor(full);
  // 97 + 53 * 0.09 = 101.77, and the cast cuts it to 101: channels are truncated, not rounded.
  EXPECT_EQ(g8.r, static_cast<int>(97.0f + 53.0f * (0.3f * 0.3f)));
  // Byte 128 is the lowest solid one, with density 0.031. The green channel is 150 - 75 * 0.0063 =
  // 149.5, cut to 149, so even the thinnest ground is a shade off the pure surface colour.
  EXPECT_EQ(grass.DensityColor(Voxel::FromByte(128)).g,
            static_cast<int>(150.0f - 75.0f * (Voxel::FromByte(128).density() * 0.2f)));
  EXPECT_EQ(alien.DensityColor(Voxel(6.0f)), alien.coreColor);
  EXPECT_EQ(cracked.DensityColor(Voxel(7.9f)), cracked.coreColor);  // byte 253
  // Only byte 255 gives lava; byte 253 on the line above is still core.
  EXPECT_EQ(cracked.DensityColor(full), cracked.lavaColor);
  EXPECT_EQ(islands.DensityColor(Voxel(7.0f)), islands.stoneColor);
  EXPECT_EQ(islands.DensityColor(Voxel::FromByte(128)).r,
            static_cast<int>(112.0f - 15.0f * (Voxel::FromByte(128).density() * 0.5f)));
}

// The batch lattice of a chunk samples the very positions of a scalar lattice of it.
TEST(TerrainGeneratorSIMD, LatticeMatchesScalarSamples) {
  const NoiseSettings s = Settings(0.013f, 4, 21);
  const ScalarNoise scalar(s);
  for (int step : {1, 2}) {
    // The step can only be set from inside the class, so a small subclass passes it on.
    struct Probe : TerrainGeneratorSIMD_Desert {
      void Step(int st) { SetInterpBitStep(st); }
    } g;
    test::NoiseSources sources;
    g.noiseSetSources[0] = sources.Batch(s);
    g.Step(step);
    const Vector3i pos(-3, 2, 5);
    const std::vector<float> l = g.GetInterpNoise(0, pos);
    const int n = g.InterpSize();
    // Stops the test on a wrong size, before the loops index past the end.
    ASSERT_EQ(static_cast<int>(l.size()), n * n * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          // Point i lies 2^step voxels from the one before. For chunk x = -3 at step 2, the last
          // point, i = 8, is at -96 + 32 = -64, where chunk -2 has its first: neighbours sample
          // the same points on their common side, which keeps the terrain seamless.
          const float x = static_cast<float>(pos.x * 32 + (i << step));
          const float y = static_cast<float>(pos.y * 32 + (j << step));
          const float z = static_cast<float>(pos.z * 32 + (k << step));
          // The comparison is exact, so batch and scalar noise must give the same float, not
          // merely a close one.
          ASSERT_EQ(l[static_cast<std::size_t>((i * n + j) * n + k)], scalar.GetNoise(x, y, z));
        }
  }
}

// [SECTION] Determinism

struct AllGenerators {
  TerrainGenerator_GrassLand grass;
  TerrainGenerator_AlienPlanet alien;
  TerrainGenerator_CrackedSurface cracked;
  TerrainGeneratorSIMD_Desert desert;
  TerrainGeneratorSIMD_FloatingIslands islands;
  TerrainGeneratorSIMD_Caves caves;
  test::NoiseSources s;
  AllGenerators() {
    NoiseSettings perturb = Settings(0.03f, 1, 8);
    perturb.perturbAmp = 6.0f;
    grass.noiseSources = {s.Scalar(Settings(0.01f, 3, 1)), s.Scalar(perturb)};
    alien.noiseSources = {s.Scalar(Settings(0.02f, 3, 2))};
    cracked.noiseSources = {s.Scalar(Settings(0.03f, 2, 3, FractalType::Ridged))};
    desert.noiseSetSources = {s.Batch(Settings(0.008f, 3, 4)), s.Batch(Settings(0.02f, 2, 5, FractalType::Ridged))};
    islands.noiseSetSources = {s.Batch(Settings(0.01f, 3, 6)), s.Batch(Settings(0.03f, 2, 7))};
    caves.noiseSetSources = {s.Batch(Settings(0.02f, 2, 9, FractalType::Ridged))};
    // Runs after all sources are in place, because Configure throws on an empty slot.
    for (TerrainGeneratorBase* g : list()) g->Configure();
  }
  // The pointers lead to this object's own members and are valid only as long as it lives.
  std::vector<TerrainGeneratorBase*> list() { return {&grass, &alien, &cracked, &desert, &islands, &caves}; }
};

// One chunk generated alone and by 8 threads at once on the same generator object hashes the
// same, and the surface chunks are mixed (the noise settings make terrain there).
TEST(Determinism, ChunkHashIsTheSameOnOneAndOnEightThreads) {
  AllGenerators all;
  VoxelEngineManager manager;
  for (TerrainGeneratorBase* g : all.list()) {
    manager.terrainGenerator = g;
    const Vector3i pos(1, -1, 2);
    Chunk single;
    single.Setup(pos);
    // Called without the bounds check, so the generator runs whatever its height limits are.
    single.GenerateVoxelData(*g);
    const std::uint64_t expected = test::HashVoxels(single);
    std::vector<std::unique_ptr<Chunk>> chunks;
    for (int t = 0; t < 8; ++t) {
      // Each thread gets a chunk of its own, set up before any thread starts, so the generator is
      // the only object handed to all of them.
      chunks.push_back(std::make_unique<Chunk>());
      chunks.back()->Setup(pos);
    }
    std::vector<std::thread> threads;
    // The lambda refers to the vector's element, which stays in place because chunks no longer
    // grows; g is copied, as the loop moves on to the next generator.
    for (auto& c : chunks) threads.emplace_back([&c, g] { c->GenerateVoxelData(*g); });
    // The hashes may be read only after all threads have finished, and destroying a thread that
    // was not joined would end the program.
    for (auto& t : threads) t.join();
    for (auto& c : chunks) {
      EXPECT_EQ(test::HashVoxels(*c), expected) << g->Name();
      EXPECT_EQ(c->fillType, single.fillType) << g->Name();
    }
    // A chunk that was all solid or all empty would match on any number of threads and prove
    // nothing.
    EXPECT_EQ(single.fillType, Chunk::FillType::Mixed) << g->Name();
  }
}

}  // namespace
}  // namespace VoxelEngine
