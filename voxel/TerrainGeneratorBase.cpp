#include "voxel/TerrainGeneratorBase.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "voxel/Chunk.h"

namespace VoxelEngine {

void TerrainGeneratorBase::ChunkFillUpdate(Chunk& chunk, Voxel voxel) {
  switch (chunk.fillType) {
    case Chunk::FillType::Null:
      chunk.fillType = voxel.IsSolid() ? Chunk::FillType::Solid : Chunk::FillType::Empty;
      break;
    case Chunk::FillType::Solid:
      if (!voxel.IsSolid()) chunk.fillType = Chunk::FillType::Mixed;
      break;
    case Chunk::FillType::Empty:
      if (voxel.IsSolid()) chunk.fillType = Chunk::FillType::Mixed;
      break;
    case Chunk::FillType::Mixed:
      break;
  }
}

pl::Color32 TerrainGeneratorBase::Lerp(pl::Color32 a, pl::Color32 b, float t) {
  t = std::min(std::max(t, 0.0f), 1.0f);
  auto channel = [t](std::uint8_t ca, std::uint8_t cb) {
    const float fa = static_cast<float>(ca);
    return static_cast<std::uint8_t>(
        static_cast<std::int32_t>(fa + (static_cast<float>(cb) - fa) * t));
  };
  return pl::Color32{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

void TerrainGeneratorBase::SetInterpBitStep(std::int32_t step) {
  interpBitStep = step;
  interpSize = (32 >> step) + 1;
  interpSizeSq = interpSize * interpSize;
  interpScale = 1.0f / static_cast<float>(1 << step);
}

float TerrainGeneratorBase::VoxelInterpLookup(std::int32_t localX, std::int32_t localY,
                                              std::int32_t localZ,
                                              const std::vector<float>& L) const {
  const float fx = (static_cast<float>(localX) + 0.5f) * interpScale;
  const float fy = (static_cast<float>(localY) + 0.5f) * interpScale;
  const float fz = (static_cast<float>(localZ) + 0.5f) * interpScale;
  const std::int32_t x0 = FastFloor(fx), y0 = FastFloor(fy), z0 = FastFloor(fz);
  const float tx = fx - static_cast<float>(x0);
  const float ty = fy - static_cast<float>(y0);
  const float tz = fz - static_cast<float>(z0);
  const std::size_t base = static_cast<std::size_t>(x0 * interpSizeSq + y0 * interpSize + z0);
  const std::size_t sq = static_cast<std::size_t>(interpSizeSq);
  const std::size_t sz = static_cast<std::size_t>(interpSize);
  const float c000 = L[base], c100 = L[base + sq], c010 = L[base + sz],
              c110 = L[base + sq + sz], c001 = L[base + 1], c101 = L[base + sq + 1],
              c011 = L[base + sz + 1], c111 = L[base + sq + sz + 1];
  const float a0 = c000 + tx * (c100 - c000);
  const float a1 = c010 + tx * (c110 - c010);
  const float b0 = c001 + tx * (c101 - c001);
  const float b1 = c011 + tx * (c111 - c011);
  const float A = a0 + ty * (a1 - a0);
  const float B = b0 + ty * (b1 - b0);
  return A + tz * (B - A);
}

namespace {
// The last interpolation step along one row of 32 voxels, for a lattice spacing of PER voxels:
// voxel z = k * PER + zz lies in lattice cell k with weight weight[zz] (the same for every k),
// so each cell's A and B - A are used PER times in a row and the loop vectorises.
template <int PER>
void ExpandRow(const float* alongY, const float* diffY, const float* weight, float* dz) {
  for (int k = 0; k < 32 / PER; ++k) {
    const float a = alongY[k], d = diffY[k];
    for (int zz = 0; zz < PER; ++zz) dz[k * PER + zz] = a + weight[zz] * d;
  }
}

// Voxel's quantisation of one row in two simple loops that the compiler vectorises: clamp (max
// first, then min), scale and truncate; then keep the low byte. orBytes and andBytes collect
// the top bits, which say whether any voxel was solid and whether all were. Out of line, and
// with literal bounds: otherwise GCC 12 compiles the clamps as branches.
[[gnu::noinline]] void QuantiseRow(const float* __restrict dz, std::int32_t* __restrict quantised,
                 std::uint8_t* __restrict row, std::uint8_t& orBytes, std::uint8_t& andBytes) {
  static_assert(Voxel::DENSITY_BYTE_LIMIT == 8.0f && Voxel::DENSITY_BYTE_CONVERT == 15.9375f);
  const float lo = -8.0f, hi = 8.0f;
  for (int z = 0; z < 32; ++z) {
    float d = dz[z];
    d = d > lo ? d : lo;
    d = d < hi ? d : hi;
    quantised[z] = static_cast<std::int32_t>(d * 15.9375f + 127.5f);
  }
  std::uint8_t o = orBytes, a = andBytes;
  for (int z = 0; z < 32; ++z) {
    const std::uint8_t b = static_cast<std::uint8_t>(quantised[z] & 0xff);
    row[z] = b;
    o |= b;
    a &= b;
  }
  orBytes = o;
  andBytes = a;
}
}  // namespace

void TerrainGeneratorBase::FillChunk(Chunk& chunk, const std::vector<float>& L) const {
  const std::size_t n = static_cast<std::size_t>(interpSize);
  if (interpSize < 2 || L.size() != n * n * n) {
    throw std::logic_error(std::string(Name()) + ": lattice of " + std::to_string(L.size()) +
                           " values for interpolation size " + std::to_string(interpSize) +
                           Where(chunk));
  }
  // Per-axis lattice cell and weight of each local coordinate (the same on all three axes).
  std::array<std::int32_t, 32> cell{};
  std::array<float, 32> weight{};
  for (std::int32_t i = 0; i < 32; ++i) {
    const float f = (static_cast<float>(i) + 0.5f) * interpScale;
    cell[static_cast<std::size_t>(i)] = FastFloor(f);
    weight[static_cast<std::size_t>(i)] = f - static_cast<float>(FastFloor(f));
  }
  const std::size_t sq = n * n;
  // alongX holds the x-interpolated lattice plane for the current x: a0, a1, b0, b1 of the
  // direct lookup. alongY holds the row interpolated along y (A and B), diffY the B - A of each
  // lattice cell. Same operations in the same order as VoxelInterpLookup, so the same floats;
  // the last step runs over whole rows of 32 voxels so that it vectorises.
  std::array<float, 17 * 17> alongX{};
  std::array<float, 17> alongY{};
  std::array<float, 17> diffY{};
  alignas(32) std::array<float, 32> dz{};
  alignas(32) std::array<std::int32_t, 32> quantised{};
  std::uint8_t orBytes = 0, andBytes = 0xff;
  // Voxel is one byte; its bytes are written directly.
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(chunk.voxelData.data());
  for (std::int32_t x = 0; x < 32; ++x) {
    const std::size_t x0 = static_cast<std::size_t>(cell[static_cast<std::size_t>(x)]);
    const float tx = weight[static_cast<std::size_t>(x)];
    const float* p0 = L.data() + x0 * sq;
    const float* p1 = p0 + sq;
    for (std::size_t q = 0; q < sq; ++q) alongX[q] = p0[q] + tx * (p1[q] - p0[q]);
    for (std::int32_t y = 0; y < 32; ++y) {
      const std::size_t y0 = static_cast<std::size_t>(cell[static_cast<std::size_t>(y)]);
      const float ty = weight[static_cast<std::size_t>(y)];
      const float* r0 = alongX.data() + y0 * n;
      const float* r1 = r0 + n;
      for (std::size_t k = 0; k < n; ++k) alongY[k] = r0[k] + ty * (r1[k] - r0[k]);
      for (std::size_t k = 0; k + 1 < n; ++k) diffY[k] = alongY[k + 1] - alongY[k];
      if (interpBitStep == 2) {
        ExpandRow<4>(alongY.data(), diffY.data(), weight.data(), dz.data());
      } else if (interpBitStep == 1) {
        ExpandRow<2>(alongY.data(), diffY.data(), weight.data(), dz.data());
      } else {
        for (std::size_t z = 0; z < 32; ++z) {
          const std::size_t z0 = static_cast<std::size_t>(cell[z]);
          dz[z] = alongY[z0] + weight[z] * diffY[z0];
        }
      }
      QuantiseRow(dz.data(), quantised.data(), out + ((x << 10) | (y << 5)), orBytes, andBytes);
    }
  }
  // The fill type after every voxel in turn depends only on which kinds were written (the top
  // bit of a byte is its solidity), and on the first kind when only one was.
  const bool anySolid = (orBytes & 0x80) != 0;
  const bool anyEmpty = (andBytes & 0x80) == 0;
  const Voxel first = chunk.voxelData[0];
  ChunkFillUpdate(chunk, first);
  if (first.IsSolid() ? anyEmpty : anySolid) {
    ChunkFillUpdate(chunk, first.IsSolid() ? Voxel::Empty : Voxel::Solid);
  }
}

std::string TerrainGeneratorBase::Where(const Chunk& chunk) const {
  return " (chunk " + chunk.chunkPos.ToString() + ")";
}

}  // namespace VoxelEngine
