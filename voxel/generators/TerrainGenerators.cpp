// The lattice formulas, bounds and colour rules of the six generators.
#include <cmath>
#include <cstdint>
#include <vector>

#include "voxel/storage/Chunk.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"

namespace VoxelEngine {

namespace {
// Allocates one zeroed value per lattice point: size 9 gives 729.
std::vector<float> NewLattice(std::int32_t interpSize) {
  const std::size_t n = static_cast<std::size_t>(interpSize);
  return std::vector<float>(n * n * n);
}

// World voxel positions of lattice points, as three arrays for the noise's many-point calls.
struct LatticePoints {
  std::vector<float> x, y, z;
  std::size_t size() const { return x.size(); }
  void reserve(std::size_t n) {
    x.reserve(n);
    y.reserve(n);
    z.reserve(n);
  }
  void push(float px, float py, float pz) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
  }
};

// Every lattice point of the chunk at its world voxel position, in lattice index order
// (i outermost, k innermost); spacing 2^s. In 64 bits, as the last point lies on the next
// chunk's side, past 32 bits for the last chunk of the range.
LatticePoints LatticePointsOf(const Chunk& chunk, std::int32_t interpSize, std::int32_t s) {
  LatticePoints pts;
  const std::size_t n = static_cast<std::size_t>(interpSize);
  pts.reserve(n * n * n);
  auto coord = [s](std::int32_t c, std::int32_t i) {
    // Chunk -1 with i = 8 and s = 2 gives -32 + 32 = 0, the same position as i = 0 of chunk 0, so
    // neighbouring chunks sample the same points on their common side.
    return static_cast<float>(std::int64_t{c} * 32 + (std::int64_t{i} << s));
  };
  // This order makes the running point number equal to i * n * n + j * n + k, the index
  // VoxelInterpLookup reads, so noise results can go straight into a lattice.
  for (std::int32_t i = 0; i < interpSize; ++i)
    for (std::int32_t j = 0; j < interpSize; ++j)
      for (std::int32_t k = 0; k < interpSize; ++k)
        pts.push(coord(chunk.chunkPos.x, i), coord(chunk.chunkPos.y, j), coord(chunk.chunkPos.z, k));
  return pts;
}

}  // namespace

// [SECTION] GrassLand

void TerrainGenerator_GrassLand::Configure() {
  // A point every 4 voxels: 729 noise samples per chunk instead of 32768.
  SetInterpBitStep(2);
  // Comes before slot 1 is read below: a generator starts with one slot, and GetNoiseSource throws
  // for a slot that is missing or empty.
  SetNoiseArraySize(2);
  // The perturbation can lift or lower the surface by its amplitude.
  const float a = GetNoiseSource(1).settings().perturbAmp;
  // With scale 20 and an amplitude of 5 the bounds are -25 and 25. They rely on terrain noise
  // staying within -1 to 1.
  minHeight = -terrainScale - a;
  maxHeight = terrainScale + a;
}

void TerrainGenerator_GrassLand::GenerateChunk(Chunk& chunk) const {
  const pl::noise::ScalarNoise& terrain = GetNoiseSource(0);
  const pl::noise::ScalarNoise& perturb = GetNoiseSource(1);
  // Not const, because the perturbation moves these points in place.
  LatticePoints pts = LatticePointsOf(chunk, interpSize, interpBitStep);
  // Point by point as the formula reads, but a vector of points per noise call.
  perturb.GradientPerturb(pts.x.data(), pts.y.data(), pts.z.data(), pts.size());
  std::vector<float> lattice = NewLattice(interpSize);
  terrain.GetNoise(pts.x.data(), pts.y.data(), pts.z.data(), lattice.data(), pts.size());
  // Subtracts the moved y, not the lattice height, so the perturbation shifts the surface
  // vertically as well as sideways.
  for (std::size_t p = 0; p < lattice.size(); ++p) lattice[p] = lattice[p] * terrainScale - pts.y[p];
  FillChunk(chunk, lattice);
}

pl::Color32 TerrainGenerator_GrassLand::DensityColor(Voxel voxel) const {
  const float d = voxel.density();
  if (d < 5.0f) return Lerp(grassColor, dirtColor, d * 0.2f);
  // Covers densities 5 to 15. Squaring keeps dirt dominant at first: density 10 gives t = 0.5 and
  // only a quarter of the way to stone. Above 15 the clamp in Lerp holds the stone colour.
  const float t = (d - 5.0f) * 0.1f;
  return Lerp(dirtColor, stoneColor, t * t);
}

// [SECTION] AlienPlanet

void TerrainGenerator_AlienPlanet::Configure() {
  SetInterpBitStep(2);
  SetNoiseArraySize(1);
  // For noise within -1 to 1, noise * terrainScale - y cannot be negative below this height, nor
  // positive above maxHeight.
  minHeight = -terrainScale;
  maxHeight = terrainScale;
}

void TerrainGenerator_AlienPlanet::GenerateChunk(Chunk& chunk) const {
  const pl::noise::ScalarNoise& noise = GetNoiseSource(0);
  const LatticePoints pts = LatticePointsOf(chunk, interpSize, interpBitStep);
  std::vector<float> lattice = NewLattice(interpSize);
  noise.GetNoise(pts.x.data(), pts.y.data(), pts.z.data(), lattice.data(), pts.size());
  for (std::size_t p = 0; p < lattice.size(); ++p) lattice[p] = lattice[p] * terrainScale - pts.y[p];
  FillChunk(chunk, lattice);
}

pl::Color32 TerrainGenerator_AlienPlanet::DensityColor(Voxel voxel) const {
  const float d = voxel.density();
  // The factor 0.2 brings the blend to coreColor just at density 5, so there is no jump in colour.
  if (d < 5.0f) return Lerp(surfaceColor, coreColor, d * 0.2f);
  return coreColor;
}

// [SECTION] CrackedSurface

void TerrainGenerator_CrackedSurface::Configure() {
  SetInterpBitStep(2);
  SetNoiseArraySize(1);
  // With the default scale this is -30, under the lava depth of -18, so everything below the bound
  // is in the saturated zone anyway.
  minHeight = -terrainScale;
  maxHeight = terrainScale;
}

void TerrainGenerator_CrackedSurface::GenerateChunk(Chunk& chunk) const {
  const pl::noise::ScalarNoise& noise = GetNoiseSource(0);
  std::vector<float> lattice = NewLattice(interpSize);
  const float lavaDepth = terrainScale * -0.6f;
  // The points that sample noise, gathered first and evaluated a vector at a time.
  LatticePoints pts;
  // The lattice index of each sampled point. Lava points are skipped, so positions in pts and in
  // the lattice differ.
  std::vector<std::uint32_t> slot;
  pts.reserve(lattice.size());
  slot.reserve(lattice.size());
  std::vector<float> ys(lattice.size());
  std::size_t p = 0;
  for (std::int32_t i = 0; i < interpSize; ++i)
    for (std::int32_t j = 0; j < interpSize; ++j)
      for (std::int32_t k = 0; k < interpSize; ++k, ++p) {
        const float x = LatticeCoord(chunk.chunkPos.x, i);
        const std::int64_t worldY = std::int64_t{chunk.chunkPos.y} * 32 + (std::int64_t{j} << interpBitStep);
        const float y = static_cast<float>(worldY);
        const float z = LatticeCoord(chunk.chunkPos.z, k);
        ys[p] = y;
        // The huge value also dominates the cells just above. With the default scale, y = -20 is
        // lava and -16 is sampled, yet a voxel centred at -16.5 still takes an eighth of 1000000,
        // about 125000.
        if (y <= lavaDepth) {
          lattice[p] = 1000000.0f;
          continue;
        }
        // One noise value per column below ground: the cracks run straight down.
        pts.push(x, worldY < 0 ? 0.0f : y, z);
        slot.push_back(static_cast<std::uint32_t>(p));
      }
  std::vector<float> n(pts.size());
  noise.GetNoise(pts.x.data(), pts.y.data(), pts.z.data(), n.data(), pts.size());
  for (std::size_t q = 0; q < n.size(); ++q) {
    const std::size_t at = slot[q];
    const float y = ys[at];
    float v = n[q];
    // Squares the noise but keeps its sign, then scales by 1.5: 0.5 becomes 0.375, while values
    // beyond two thirds in magnitude grow.
    if (y < 0.0f) v = v * (std::fabs(v) * 1.5f);
    // The absolute height makes density fall with depth too, so cracks widen downwards. At scale
    // 30, noise 0.5 gives 11.25 below ground: 1.25 is left at y = -10, and -0.75 at y = -12.
    lattice[at] = v * terrainScale - std::fabs(y);
  }
  FillChunk(chunk, lattice);
}

pl::Color32 TerrainGenerator_CrackedSurface::DensityColor(Voxel voxel) const {
  const float d = voxel.density();
  if (d < 5.0f) return Lerp(surfaceColor, coreColor, d * 0.2f);
  if (d >= 8.0f) return lavaColor;
  return coreColor;
}

// [SECTION] Desert

void TerrainGeneratorSIMD_Desert::Configure() {
  // A point every 2 voxels, 17 per axis, so each of the two lattices has 4913 values.
  SetInterpBitStep(1);
  SetNoiseArraySize(2);
  minHeight = -terrainScale;
  // The ground contributes at most 1 when its noise stays within -1 to 1, and the mesa cap comes
  // on top: 20 * (2 + 1) = 60 with the defaults.
  maxHeight = terrainScale * (canyonMaxHeight + 1.0f);
}

void TerrainGeneratorSIMD_Desert::GenerateChunk(Chunk& chunk) const {
  std::vector<float> s0 = GetInterpNoise(0, chunk.chunkPos);
  std::vector<float> s1 = GetInterpNoise(1, chunk.chunkPos);
  std::size_t p = 0;
  for (std::int32_t i = 0; i < interpSize; ++i)
    for (std::int32_t j = 0; j < interpSize; ++j) {
      const float y = LatticeCoord(chunk.chunkPos.y, j);
      for (std::int32_t k = 0; k < interpSize; ++k, ++p) {
        const float c = s1[p] - 0.6f;
        s1[p] = c;
        const float h = s0[p];
        // The result never drops below the ground h and never exceeds h + canyonMaxHeight,
        // provided that cap is not negative. With h = 0.1 and canyon noise 1, c is 0.4 and the
        // wall term 3 * 0.4 * 0.4 = 0.48, which wins; at scale 20 the surface lies at 9.6.
        s0[p] = std::min(h + canyonMaxHeight, std::max(h, canyonGradient * c * std::fabs(c)));
        s0[p] = s0[p] * terrainScale - y;
      }
    }
  FillChunk(chunk, s0);
}

pl::Color32 TerrainGeneratorSIMD_Desert::DensityColor(Voxel voxel) const {
  const float d = voxel.density();
  // 3.33 * 0.3 is 0.999, so the blend has practically reached stone where the constant colour
  // takes over.
  if (d < 3.33f) return Lerp(sandColor, stoneColor, d * 0.3f);
  return stoneColor;
}

// [SECTION] FloatingIslands

void TerrainGeneratorSIMD_FloatingIslands::Configure() {
  // No height bounds are set here: the base defaults span the whole float range, as no height term
  // limits the islands.
  SetInterpBitStep(2);
  SetNoiseArraySize(2);
}

void TerrainGeneratorSIMD_FloatingIslands::GenerateChunk(Chunk& chunk) const {
  std::vector<float> s0 = GetInterpNoise(0, chunk.chunkPos);
  std::vector<float> s1 = GetInterpNoise(1, chunk.chunkPos);
  for (std::size_t p = 0; p < s0.size(); ++p) {
    const float b = s0[p] - 1.0f;
    s0[p] = b;
    // The first term is never negative, so slot 0 decides where gaps can form. Slot 0 noise of 0
    // gives b = -1 and a bias of -16, which slot 1 noise of 0.5 at scale 20 lifts to -6. Above
    // about 0.55 the bias itself is positive.
    s1[p] = std::fabs(s1[p] * terrainScale) + (b * std::fabs(b) + 0.2f) * 20.0f;
  }
  FillChunk(chunk, s1);
}

pl::Color32 TerrainGeneratorSIMD_FloatingIslands::DensityColor(Voxel voxel) const {
  const float d = voxel.density();
  if (d < 2.0f) return Lerp(grassColor, dirtColor, d * 0.5f);
  if (d < 6.0f) {
    // Maps densities 2 to 6 onto 0 to 1; squared, density 4 is a quarter of the way to stone.
    const float t = (d - 2.0f) * 0.25f;
    return Lerp(dirtColor, stoneColor, t * t);
  }
  return stoneColor;
}

// [SECTION] Caves

void TerrainGeneratorSIMD_Caves::Configure() {
  // Sets the step and slot count only; the height bounds keep their full-range defaults, so caves
  // have no top or bottom.
  SetInterpBitStep(2);
  SetNoiseArraySize(1);
}

void TerrainGeneratorSIMD_Caves::GenerateChunk(Chunk& chunk) const {
  std::vector<float> s0 = GetInterpNoise(0, chunk.chunkPos);
  // With caveRatio 0.88, noise 0.5 becomes about 12.2 and noise 1 about -3.8; the sign changes
  // exactly at caveRatio.
  for (float& v : s0) v = (caveRatio - v) * 32.0f;
  FillChunk(chunk, s0);
}

pl::Color32 TerrainGeneratorSIMD_Caves::DensityColor(Voxel voxel) const {
  return Lerp(stoneMinColor, stoneMaxColor, voxel.density());
}

}  // namespace VoxelEngine
