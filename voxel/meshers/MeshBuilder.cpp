#include "voxel/meshers/MeshBuilder.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

// Versions of a few passes for the CPUs with AVX2 (since 2013), picked by a test of the CPU
// where they are called (not by the loader, whose version picking ThreadSanitizer's runtime
// does not survive).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define PL_AVX2_VERSIONS 1
#include <immintrin.h>
// The functions that take or give eight-lane vectors are inlined into the AVX2 versions, so no
// call passes them in a way whose convention differs with and without AVX; the compilers warn
// of that convention anyway (at the template's instantiation, or at the end of the file).
#pragma GCC diagnostic ignored "-Wpsabi"
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "voxel/meshers/ColorCache.h"
#include "voxel/meshers/DensityColors.h"
#include "voxel/meshers/FaceCorners.h"
#include "voxel/storage/Chunk.h"

namespace VoxelEngine {

// [SECTION] Corner map

void MeshBuilder::CornerMap::OutOfGrid(std::int32_t key) {
  throw std::out_of_range("MeshBuilder: corner key " + std::to_string(key) + " outside the grid");
}

// Storage made on first use, then kept for the whole run.
void MeshBuilder::CornerMap::Allocate() {
  stamp_.assign(static_cast<std::size_t>(2 * ADJ_SIZE * ADJ_SIZE), 0u);
  value_.resize(stamp_.size());
}

void MeshBuilder::CornerMap::emplace(std::int32_t key, const pl::Vec3& v) { place(key, Padded{v.x, v.y, v.z, 0.0f}); }

void MeshBuilder::CornerMap::clear() {
  if (size_ == 0) return;
  size_ = 0;
  generation_ += 64;
  if (generation_ == 0) {  // after 2^26 builds: start the stamps afresh
    std::fill(stamp_.begin(), stamp_.end(), 0u);
    generation_ = 64;
  }
}

const std::array<pl::Vec3, 6> MeshBuilder::directionNormals{pl::Vec3(-1, 0, 0), pl::Vec3(1, 0, 0),  pl::Vec3(0, -1, 0),
                                                            pl::Vec3(0, 1, 0),  pl::Vec3(0, 0, -1), pl::Vec3(0, 0, 1)};

namespace {

using Direction = MeshBuilder::Direction;
using RowMasks = MeshContext::RowMasks;

// MeshBuilder::Gradient, inline for the gradient mesher's corners.
inline pl::Vec3 GradientOffset(float a, float b, float c, float d, float e, float f, float g, float h) {
  const float gx = b - a - c + d - e + f - g + h;
  const float gy = -a - b + c + d - e - f + g + h;
  const float gz = -a - b - c - d + e + f + g + h;
  const pl::Vec3 G(gx * 0.25f, gy * 0.25f, gz * 0.25f);
  const float s = (a + b + c + d + e + f + g + h) * -0.125f;
  const float len2 = G.x * G.x + G.y * G.y + G.z * G.z;
  // No gradient, no direction to move in: the corner stays where the cube puts it.
  if (len2 == 0.0f) return pl::Vec3(0.0f);
  const float k = s / len2;
  return pl::Vec3(G.x * k, G.y * k, G.z * k);
}

constexpr const char* kSideNames[7] = {"Left", "Down", "Back", "LeftDown", "LeftBack", "DownBack", "LeftDownBack"};

// Corners v0..v3 of each face as signs of the half-voxel offsets from the cell centre (x, y, z).
constexpr const auto& kCornerSigns = FaceCorners::kSigns;

// Corner-key offsets of v0..v3 from the cell's lower corner key (the same corners as above).
constexpr std::int32_t kCornerKeys[6][4] = {
    {0, 1, 65, 64},       // Left
    {64, 65, 1, 0},       // Right
    {0, 4096, 4097, 1},   // Down
    {1, 4097, 4096, 0},   // Up
    {0, 64, 4160, 4096},  // Back
    {4096, 4160, 64, 0},  // Forward
};

// kCornerKeys of each direction as four 16-bit lanes, v0 lowest.
struct CornerSlotSteps {
  std::uint64_t step[6];
  constexpr CornerSlotSteps() : step{} {
    for (std::int32_t d = 0; d < 6; ++d)
      for (std::int32_t j = 0; j < 4; ++j) step[d] |= static_cast<std::uint64_t>(kCornerKeys[d][j]) << (16 * j);
  }
};
constexpr CornerSlotSteps kCornerSlotSteps;

// The chunk and its seven lower-side neighbours, chosen by which coordinates are negative:
// bit 0 for x, bit 1 for y, bit 2 for z.
struct Neighbourhood {
  const Voxel* src[8] = {};

  Neighbourhood(const MeshInput& in, MeshType type) {
    // Side (AdjDirection) for each sign mask.
    static constexpr std::int32_t kSlot[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
    src[0] = in.voxels;
    for (std::int32_t m = 1; m < 8; ++m) {
      const std::int32_t slot = kSlot[m];
      const Voxel* adj = in.adjVoxels[static_cast<std::size_t>(slot)];
      if (adj == nullptr) {
        if (MeshBuilder::NeedsNeighbour(type, slot)) Missing(in.chunkPos, slot);
        continue;
      }
      src[m] = adj;
    }
  }

  [[noreturn]] static void Missing(const Vector3i& chunkPos, std::int32_t slot) {
    throw std::logic_error("MeshBuilder: chunk " + chunkPos.ToString() + " has no " + kSideNames[slot] + " neighbour");
  }

  static std::uint32_t Mask(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (static_cast<std::uint32_t>(x) >> 31) | ((static_cast<std::uint32_t>(y) >> 31) << 1) |
           ((static_cast<std::uint32_t>(z) >> 31) << 2);
  }

  // Local coordinates -32..31; negative ones wrap by +32 into the neighbour.
  Voxel At(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return src[Mask(x, y, z)][((x & 31) << 10) | ((y & 31) << 5) | (z & 31)];
  }
  bool Solid(std::int32_t x, std::int32_t y, std::int32_t z) const { return At(x, y, z).IsSolid(); }
};

const DensityColors& ColorsOf(const MeshInput& in) {
  if (in.colors == nullptr) {
    throw std::logic_error("MeshBuilder: chunk " + in.chunkPos.ToString() +
                           " has no terrain generator to colour its faces");
  }
  return *in.colors;
}

// The top bits of a row's 32 density bytes (their solidity), byte i to bit i: one byte-mask
// instruction per 16 bytes where the target has one, eight bytes at a time otherwise.
std::uint64_t TopBits32(const Voxel* p) {
#if defined(__SSE2__)
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(lo))) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hi))) << 16);
#elif defined(__wasm_simd128__)
  const v128_t lo = wasm_v128_load(p);
  const v128_t hi = wasm_v128_load(p + 16);
  return static_cast<std::uint64_t>(wasm_i8x16_bitmask(lo)) |
         (static_cast<std::uint64_t>(wasm_i8x16_bitmask(hi)) << 16);
#else
  auto top8 = [](const Voxel* q) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    return ((w & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56;
  };
  return top8(p) | (top8(p + 8) << 8) | (top8(p + 16) << 16) | (top8(p + 24) << 24);
#endif
}

// The solidity of z = 30 and 31 of a back neighbour's row, as bits 0 and 1.
std::uint64_t BackBits(const Voxel* backRow) {
#if defined(__SSE2__)
  // The top bits of bytes 16..31 end in bits 14 and 15.
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(backRow + 16));
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) >> 14);
#else
  std::uint16_t w;
  std::memcpy(&w, backRow + 30, 2);
  return static_cast<std::uint64_t>(((w >> 7) & 1u) | ((w >> 14) & 2u));
#endif
}

// The masks of count voxel rows of 32 that follow one another in memory (rows of one plane):
// out[i] is the solidity of row i in bits 2..33, and that of z = 30 and 31 of back row i in
// bits 0 and 1 when there are back rows.
void PlaneRowBits(const Voxel* rows, const Voxel* backRows, std::int32_t count, std::uint64_t* out) {
  if (backRows == nullptr) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = TopBits32(rows + 32 * i) << 2;
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) out[i] = (TopBits32(rows + 32 * i) << 2) | BackBits(backRows + 32 * i);
}

// The same with AVX2, where one byte-mask instruction takes a whole row: fewer instructions
// on every row of every build, whatever the chunk holds.
#if defined(PL_AVX2_VERSIONS)
__attribute__((target("avx2"))) void PlaneRowBitsAvx2(const Voxel* rows, const Voxel* backRows, std::int32_t count,
                                                      std::uint64_t* out) {
  if (backRows == nullptr) {
    for (std::int32_t i = 0; i < count; ++i) {
      const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 32 * i));
      out[i] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(r))) << 2;
    }
    return;
  }
  // Unrolled: the loop's own counting is a third of a row's instructions.
#pragma GCC unroll 4
  for (std::int32_t i = 0; i < count; ++i) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 32 * i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(backRows + 32 * i));
    out[i] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(r))) << 2) |
             (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) >> 30);
  }
}
#endif

#if defined(PL_AVX2_VERSIONS)
// POLYLOOP_NO_AVX2 in the environment keeps to the baseline versions, which other CPUs and the
// web build run, so the tests can check on an AVX2 machine that both make the same meshes.
bool UseAvx2() {
  static const bool use = __builtin_cpu_supports("avx2") && std::getenv("POLYLOOP_NO_AVX2") == nullptr;
  return use;
}
#endif

// Rows for cells from lo (0 or -1) to lo + 31: the walk reads rows x and y from lo - 1 up, and
// z from lo - 1 up. The basic mesher (lo = 0) never reads rows below the chunk on both x and y,
// nor their back neighbours, which its neighbourhood need not hold.
void BuildRowMasks(const Neighbourhood& n, std::int32_t lo, RowMasks& rowMasks) {
  auto rowBits = PlaneRowBits;
#if defined(PL_AVX2_VERSIONS)
  if (UseAvx2()) rowBits = PlaneRowBitsAvx2;
#endif
  for (std::int32_t x = lo - 1; x < 32; ++x) {
    const std::uint32_t mx = x < 0 ? 1u : 0u;
    const std::int32_t xOffset = (x & 31) << 10;
    std::uint64_t* out = rowMasks.rows[static_cast<std::size_t>(x + 2)];
    // Rows below the chunk on y (y = lo - 1 to -1, the last rows of the neighbour's plane); the
    // basic mesher reads them only for x >= 0, and not their back neighbours.
    if (lo < 0) {
      const std::int32_t yOffset = ((lo - 1) & 31) << 5;
      rowBits(n.src[mx | 2u] + xOffset + yOffset, n.src[mx | 6u] + xOffset + yOffset, -(lo - 1), out + (lo + 1));
    } else if (x >= 0) {
      rowBits(n.src[2] + xOffset + (31 << 5), nullptr, 1, out + 1);
    }
    // Rows in the chunk's y range; the basic mesher reads no back neighbour for x < 0.
    rowBits(n.src[mx] + xOffset, lo < 0 || x >= 0 ? n.src[mx | 4u] + xOffset : nullptr, 32, out + 2);
  }
}

// The number of faces the walk over cells lo..lo + 31 emits: one per differing pair. Each
// row's count is kept too, in the context's rowFaces, and which rows have any; a row without a
// differing pair (most rows of a chunk that is mostly air or rock) is passed over before it is
// counted. The baseline x86-64 has no population-count instruction, and the portable count costs
// a dozen operations a word, so the loader picks a version compiled for the CPUs that have it
// (all since 2008). Not under ThreadSanitizer: the loader runs the version picker before that
// runtime is up, and the program dies at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_THREAD__)
#define PL_WITH_POPCNT __attribute__((target_clones("popcnt", "default")))
#else
#define PL_WITH_POPCNT
#endif

// The masks and the counts never overlap (__restrict): told so, the compiler keeps each row it
// has loaded for the next row's neighbour instead of reading it again after every count stored.
PL_WITH_POPCNT std::size_t CountFaces(std::int32_t lo, const RowMasks& __restrict rowMasks,
                                      std::uint8_t (&__restrict rowFaces)[32][32],
                                      std::uint32_t (&__restrict rowsWithFaces)[32]) {
  const std::uint64_t low32 = 0xffffffffull;
  // Bits lo + 2 .. lo + 33 of a row hold the cells' voxels.
  const std::uint64_t cellBits = low32 << (lo + 2);
  // Bits lo + 1 .. lo + 33: the cells' voxels and the ones behind the first.
  const std::uint64_t cellAndBackBits = cellBits | (cellBits >> 1);
  // The AND and the OR of a plane's rows y = lo .. lo + 31: where they agree, all the rows do.
  using U2 = std::uint64_t __attribute__((vector_size(16)));
  auto allAndAny = [&](std::int32_t x, std::uint64_t& all, std::uint64_t& any) {
    const std::uint64_t* own = rowMasks.rows[static_cast<std::size_t>(x + 2)] + (lo + 2);
    U2 a = {~0ull, ~0ull}, o = {0, 0};
    for (std::int32_t y = 0; y < 32; y += 2) {
      U2 r;
      std::memcpy(&r, own + y, 16);
      a &= r;
      o |= r;
    }
    all = a[0] & a[1];
    any = o[0] | o[1];
  };
  std::uint64_t leftAll = 0, leftAny = 0;
  allAndAny(lo - 1, leftAll, leftAny);
  std::size_t count = 0;
  for (std::int32_t x = lo; x <= lo + 31; ++x) {
    // First, whether the plane has a differing pair at all. It has none exactly when its rows
    // y = lo .. lo + 31 are one row whose bits lo + 1 .. lo + 33 are all alike, and the row
    // below them (y = lo - 1) and the rows of the plane on the left agree with it on the cells'
    // bits: a few operations a row where the pairs' test takes a dozen.
    std::uint64_t all = 0, any = 0;
    allAndAny(x, all, any);
    const std::uint64_t below = rowMasks.Row(x, lo - 1);
    const std::uint64_t differ = ((all ^ any) & cellAndBackBits) |
                                 (((all ^ (all << 1)) | (all ^ below) | (all ^ leftAll) | (all ^ leftAny)) & cellBits);
    leftAll = all;
    leftAny = any;
    if (differ == 0) {
      rowsWithFaces[x - lo] = 0;
      continue;
    }
    std::uint32_t faceRows = 0;
    for (std::int32_t y = lo; y <= lo + 31; ++y) {
      const std::uint64_t r = rowMasks.Row(x, y);
      const std::uint64_t o = (r >> (lo + 2)) & low32;
      const std::uint64_t l = (rowMasks.Row(x - 1, y) >> (lo + 2)) & low32;
      const std::uint64_t d = (rowMasks.Row(x, y - 1) >> (lo + 2)) & low32;
      const std::uint64_t b = (r >> (lo + 1)) & low32;
      const std::uint64_t sides = (o ^ l) | ((o ^ d) << 32), back = o ^ b;
      if ((sides | back) == 0) continue;
      const std::size_t row = static_cast<std::size_t>(std::popcount(sides) + std::popcount(back));
      rowFaces[x - lo][y - lo] = static_cast<std::uint8_t>(row);
      faceRows |= 1u << (y - lo);
      count += row;
    }
    rowsWithFaces[x - lo] = faceRows;
  }
  return count;
}
#undef PL_WITH_POPCNT

// The corner table as half-voxel offsets, made once from the signs.
struct CornerOffsets {
  pl::Vec3 offset[6][4];
  CornerOffsets() {
    for (int d = 0; d < 6; ++d)
      for (int j = 0; j < 4; ++j)
        offset[d][j] =
            pl::Vec3(0.5f * static_cast<float>(kCornerSigns[d][j][0]), 0.5f * static_cast<float>(kCornerSigns[d][j][1]),
                     0.5f * static_cast<float>(kCornerSigns[d][j][2]));
  }
};
const CornerOffsets kCornerOffsets;

constexpr const auto& kLevelTable = FaceCorners::kLevelTable;

// For the Back and Forward faces of one row (x, y) of cells, whose 3 x 3 blocks lie across
// nine rows: groups[du + 1][p >> 3] holds, at bits 3 (p & 7) to 3 (p & 7) + 2, the solidity of
// voxels (x + du, y - 1 .. y + 1, p - 2). Made per row when the row has many faces: a face
// then reads three groups instead of nine single bits.
struct LayerGroups {
  std::uint32_t groups[3][5];
};

// The rows that hold the 3 x 3 blocks of the Left, Right, Down and Up faces of one row (x, y)
// of cells, side[d][du + 1]: copied once per row into a local, where the mesh stores cannot
// touch them, rather than looked up again for every face.
struct SideRows {
  std::uint64_t side[4][3];
  SideRows(std::int32_t x, std::int32_t y, const RowMasks& rowMasks) {
    for (std::int32_t du = -1; du <= 1; ++du) {
      side[0][du + 1] = rowMasks.Row(x - 1, y + du);
      side[1][du + 1] = rowMasks.Row(x, y + du);
      side[2][du + 1] = rowMasks.Row(x + du, y - 1);
      side[3][du + 1] = rowMasks.Row(x + du, y);
    }
  }
};

// Bit i of a byte to bit 3 i.
struct Spread3Table {
  std::uint32_t spread[256];
  Spread3Table() {
    for (std::uint32_t b = 0; b < 256; ++b) {
      std::uint32_t v = 0;
      for (std::uint32_t i = 0; i < 8; ++i) v |= ((b >> i) & 1u) << (3 * i);
      spread[b] = v;
    }
  }
};
const Spread3Table kSpread3;

void MakeLayerGroups(std::int32_t x, std::int32_t y, const RowMasks& rowMasks, LayerGroups& out) {
  for (std::int32_t du = -1; du <= 1; ++du) {
    const std::uint64_t r0 = rowMasks.Row(x + du, y - 1), r1 = rowMasks.Row(x + du, y),
                        r2 = rowMasks.Row(x + du, y + 1);
    for (std::int32_t c = 0; c < 5; ++c) {
      const std::int32_t sh = 8 * c;
      out.groups[du + 1][c] = kSpread3.spread[(r0 >> sh) & 255u] | (kSpread3.spread[(r1 >> sh) & 255u] << 1) |
                              (kSpread3.spread[(r2 >> sh) & 255u] << 2);
    }
  }
}

// Light levels of the four corners of a face as kLevelTable holds them: for each corner, the
// solid voxels of the open-side layer that touch it (3 when both voxels beside it along the
// face are solid). Left, Down and Back faces look into the lower neighbour's layer, the others
// into their own.
template <std::int32_t d>
std::uint32_t PackedLightLevels(std::int32_t x, std::int32_t y, std::int32_t z, const SideRows& rows,
                                const LayerGroups* layer, const RowMasks& rowMasks) {
  constexpr std::int32_t axis = d >> 1;
  constexpr std::int32_t open = (d & 1) == 0 ? -1 : 0;
  // The 3 x 3 voxels of the layer around the face: bit (du + 1) * 3 + (dv + 1) for the offsets
  // du, dv along the face's two other axes (u is the first of them in x, y, z order).
  std::uint32_t block = 0;
  auto three = [](std::uint64_t row, std::int32_t centre) {  // bits centre - 1 .. centre + 1
    return static_cast<std::uint32_t>((row >> (centre + 1)) & 7u);
  };
  if constexpr (axis < 2) {  // u = y, v = z across x; u = x, v = z across y
    for (std::int32_t du = -1; du <= 1; ++du) block |= three(rows.side[d][du + 1], z) << ((du + 1) * 3);
  } else if (layer != nullptr) {  // u = x, v = y
    const std::int32_t p = z + open + 2;
    const std::int32_t c = p >> 3, sh = 3 * (p & 7);
    block = ((layer->groups[0][c] >> sh) & 7u) | (((layer->groups[1][c] >> sh) & 7u) << 3) |
            (((layer->groups[2][c] >> sh) & 7u) << 6);
  } else {
    const std::int32_t a = z + open;
    for (std::int32_t du = -1; du <= 1; ++du)
      for (std::int32_t dv = -1; dv <= 1; ++dv)
        block |= static_cast<std::uint32_t>(rowMasks.Solid(x + du, y + dv, a)) << ((du + 1) * 3 + (dv + 1));
  }
  return kLevelTable.levels[d][block];
}

// LightColorAdjust of every channel value at every level, computed once with its formula.
struct LightTable {
  std::uint8_t scaled[4][256];
  LightTable() {
    for (std::int32_t level = 0; level < 4; ++level)
      for (std::int32_t c = 0; c < 256; ++c) {
        const std::uint8_t b = static_cast<std::uint8_t>(c);
        scaled[level][c] = MeshBuilder::LightColorAdjust(pl::Color32{b, b, b, 255}, level).r;
      }
  }
  pl::Color32 Adjust(pl::Color32 col, std::int32_t level) const {
    const std::uint8_t* t = scaled[level];
    return pl::Color32{t[col.r], t[col.g], t[col.b], col.a};
  }
};
const LightTable kLight;

// Four lanes of floats or indices; the face writer below stores a face's 136 bytes with a
// dozen of them. Both compilers the engine is built with know this extension.
using F4 = float __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));

// Per direction, the four corners' offsets from the cell centre and the normal four times, as
// the 12 floats the mesh arrays hold for one face (three vectors each); and the two triangle
// pairs of a face (split along v0-v2, or along v1-v3) as offsets from its first vertex.
struct FaceTable {
  F4 corner[6][3];
  F4 normal[6][3];
  U4 triangles[2][2];
  FaceTable() {
    for (std::int32_t d = 0; d < 6; ++d)
      for (std::int32_t i = 0; i < 12; ++i) {
        const std::int32_t j = i / 3, a = i % 3;
        corner[d][i / 4][i % 4] = kCornerOffsets.offset[d][j][a];
        normal[d][i / 4][i % 4] = MeshBuilder::directionNormals[static_cast<std::size_t>(d)][a];
      }
    triangles[0][0] = U4{0, 1, 2, 0};
    triangles[0][1] = U4{2, 3, 0, 0};
    triangles[1][0] = U4{1, 2, 3, 1};
    triangles[1][1] = U4{3, 0, 0, 0};
  }
};
const FaceTable kFaceTable;

// Empties a context's collections when a build ends, however it ends.
struct CleanGuard {
  MeshContext& ctx;
  explicit CleanGuard(MeshContext& c) : ctx(c) {}
  CleanGuard(const CleanGuard&) = delete;
  CleanGuard& operator=(const CleanGuard&) = delete;
  ~CleanGuard() { ctx.Clean(); }
};

using I4 = std::int32_t __attribute__((vector_size(16)));

// Rows for columns: m[i][j] and m[j][i] trade places.
inline void transpose(F4 (&m)[4]) {
  const F4 t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
  const F4 t1 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
  const F4 t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
  const F4 t3 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
  m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  m[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The square roots of the four lanes, each rounded as std::sqrt rounds it.
inline F4 sqrtOf(F4 v) {
#if defined(__SSE2__)
  return _mm_sqrt_ps(v);
#elif defined(__wasm_simd128__)
  return wasm_f32x4_sqrt(v);
#else
  return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Lane by lane: a where the mask is set, else b. The masks are comparisons' (all bits set or
// none), so the sign bit alone decides: one blend instruction where the target has one.
template <class F, class I>
__attribute__((always_inline)) inline F select(const I& mask, const F& a, const F& b) {
  return mask < 0 ? a : b;
}

// Four floats from each of a group's faces (one a lane) as one coordinate a vector: rows[lane]
// in, out[c][lane] = rows[lane][c]. Eight lanes pair face k with face k + 4 in the halves.
inline void toColumns(const F4 (&rows)[4], F4 (&out)[4]) {
  for (std::int32_t k = 0; k < 4; ++k) out[k] = rows[k];
  transpose(out);
}
// And back: rows[lane][c] = columns[c][lane].
inline void toRows(F4 (&columns)[4], F4 (&rows)[4]) {
  transpose(columns);
  for (std::int32_t k = 0; k < 4; ++k) rows[k] = columns[k];
}

#if defined(PL_AVX2_VERSIONS)
// Eight lanes, for the AVX2 version of the gradient faces' splits and normals.
using F8 = float __attribute__((vector_size(32)));

// The same in each half of eight lanes on its own (the halves' shuffles of AVX).
__attribute__((always_inline)) inline void transpose(F8 (&m)[4]) {
  const F8 t0 = __builtin_shufflevector(m[0], m[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const F8 t1 = __builtin_shufflevector(m[0], m[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const F8 t2 = __builtin_shufflevector(m[2], m[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const F8 t3 = __builtin_shufflevector(m[2], m[3], 2, 10, 3, 11, 6, 14, 7, 15);
  m[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  m[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  m[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  m[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// The square roots of the eight lanes, a half at a time.
__attribute__((always_inline)) inline F8 sqrtOf(const F8& v) {
  const F4 lo = sqrtOf(F4{v[0], v[1], v[2], v[3]}), hi = sqrtOf(F4{v[4], v[5], v[6], v[7]});
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// toColumns and toRows of eight lanes.
__attribute__((always_inline)) inline void toColumns(const F4 (&rows)[8], F8 (&out)[4]) {
  for (std::int32_t k = 0; k < 4; ++k) out[k] = __builtin_shufflevector(rows[k], rows[k + 4], 0, 1, 2, 3, 4, 5, 6, 7);
  transpose(out);
}
__attribute__((always_inline)) inline void toRows(F8 (&columns)[4], F4 (&rows)[8]) {
  transpose(columns);
  for (std::int32_t k = 0; k < 4; ++k) {
    rows[k] = __builtin_shufflevector(columns[k], columns[k], 0, 1, 2, 3);
    rows[k + 4] = __builtin_shufflevector(columns[k], columns[k], 4, 5, 6, 7);
  }
}
#endif

// The split and the vertex normals of the gradient faces, from the corners the walk has placed
// (12 floats a face in pos), a group of faces at a time, one face a lane (F holds the lanes):
// each face is split along its shorter diagonal, v0-v2 when it is shorter than v1-v3, into the
// triangles (s, s+1, s+2) and (s, s+2, s+3) from its split corner s; a vertex's normal is the
// sum of the normals of its triangles, added to zero in triangle order, then made unit length
// (straight up when it has none), so s and s+2 share one. Every operation is the one glm's
// cross, dot and normalize make, in the same order, lane by lane: the bytes are those of
// pl::Mesh::recalculateNormals. Done apart from the walk, the faces do not wait for one
// another's square roots and divisions. Inlined into each version, so that it is compiled for
// that version's instructions.
template <class F>
__attribute__((always_inline)) inline void SplitsAndNormalsOf(const float* pos, float* nrm, std::uint32_t* idx,
                                                              std::size_t faces) {
  using I = decltype(F{} < F{});
  constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
  const F zero = F{} * 0.0f, one = zero + 1.0f;
  for (std::size_t first = 0; first < faces; first += kLanes) {
    // The last group repeats its last face in the lanes past the end, and stores only its own.
    const std::size_t lanes = faces - first < kLanes ? faces - first : kLanes;
    // Corner j of the faces, one coordinate a vector: corner j of each face as four floats
    // (the fourth is the next corner's x, or for the last corner the one before its x: it is
    // read from one float earlier, so as not to read past the face, and moved down a lane),
    // turned lanes for rows. The fourth lane ends in a vector that is not used.
    F cx[4], cy[4], cz[4];
    const float* face[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane)
      face[lane] = pos + 12 * (first + (lane < lanes ? lane : lanes - 1));
    for (std::int32_t j = 0; j < 4; ++j) {
      F4 rows[kLanes];
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        const float* f = face[lane] + 3 * j;
        if (j < 3) {
          std::memcpy(&rows[lane], f, 16);
        } else {
          F4 v;
          std::memcpy(&v, f - 1, 16);
          rows[lane] = __builtin_shufflevector(v, v, 1, 2, 3, 3);
        }
      }
      F m[4];
      toColumns(rows, m);
      cx[j] = m[0];
      cy[j] = m[1];
      cz[j] = m[2];
    }
    // (x * x + y * y) + z * z, as glm::dot sums.
    auto lengthSquared = [](const F& x, const F& y, const F& z) __attribute__((always_inline)) {
      return (x * x + y * y) + z * z;
    };
    const F dx02 = cx[0] - cx[2], dy02 = cy[0] - cy[2], dz02 = cz[0] - cz[2];
    const F dx13 = cx[1] - cx[3], dy13 = cy[1] - cy[3], dz13 = cz[1] - cz[3];
    // Set in the lanes whose faces split along v1-v3.
    const I rotate = ~(lengthSquared(dx02, dy02, dz02) < lengthSquared(dx13, dy13, dz13));
    // The corners from the split corner on: q0..q3 are v0..v3, or v1, v2, v3, v0.
    F qx[4], qy[4], qz[4];
    for (std::int32_t j = 0; j < 4; ++j) {
      qx[j] = select(rotate, cx[(j + 1) & 3], cx[j]);
      qy[j] = select(rotate, cy[(j + 1) & 3], cy[j]);
      qz[j] = select(rotate, cz[(j + 1) & 3], cz[j]);
    }
    // Cross products as glm makes them: each component a product minus a product.
    auto cross = [](const F& ax, const F& ay, const F& az, const F& bx, const F& by, const F& bz, F(&out)[3])
        __attribute__((always_inline)) {
      out[0] = ay * bz - by * az;
      out[1] = az * bx - bz * ax;
      out[2] = ax * by - bx * ay;
    };
    F n1[3], n2[3];
    cross(qx[1] - qx[0], qy[1] - qy[0], qz[1] - qz[0], qx[2] - qx[0], qy[2] - qy[0], qz[2] - qz[0], n1);
    cross(qx[2] - qx[0], qy[2] - qy[0], qz[2] - qz[0], qx[3] - qx[0], qy[3] - qy[0], qz[3] - qz[0], n2);
    // Made unit length: each component divided by the length, or straight up without one.
    auto unit = [&](const F& x, const F& y, const F& z, F(&out)[3]) __attribute__((always_inline)) {
      const F len = sqrtOf(lengthSquared(x, y, z));
      const I some = len > zero;
      const F safe = select(some, len, one);
      out[0] = select(some, x / safe, zero);
      out[1] = select(some, y / safe, one);
      out[2] = select(some, z / safe, zero);
    };
    F both[3], firstOnly[3], secondOnly[3];
    unit((zero + n1[0]) + n2[0], (zero + n1[1]) + n2[1], (zero + n1[2]) + n2[2], both);
    unit(zero + n1[0], zero + n1[1], zero + n1[2], firstOnly);
    unit(zero + n2[0], zero + n2[1], zero + n2[2], secondOnly);
    // Vertex j's normal: q0 and q2 have both, q1 the first triangle's, q3 the second's.
    F vertex[4][3];
    for (std::int32_t c = 0; c < 3; ++c) {
      vertex[0][c] = select(rotate, secondOnly[c], both[c]);
      vertex[1][c] = select(rotate, both[c], firstOnly[c]);
      vertex[2][c] = select(rotate, firstOnly[c], both[c]);
      vertex[3][c] = select(rotate, both[c], secondOnly[c]);
    }
    // Turned back into one x, y, z, 0 per face, and stored face by face by ascending corner:
    // the fourth float of each store is overwritten by the next, but for the last corner of
    // the last face, which has no float past it.
    F4 normals[4][kLanes];
    for (std::int32_t j = 0; j < 4; ++j) {
      F m[4] = {vertex[j][0], vertex[j][1], vertex[j][2], zero};
      toRows(m, normals[j]);
    }
    auto store = [&](std::size_t lane) __attribute__((always_inline)) {
      const std::size_t f = first + lane;
      float* out = nrm + 12 * f;
      std::memcpy(out, &normals[0][lane], 16);
      std::memcpy(out + 3, &normals[1][lane], 16);
      std::memcpy(out + 6, &normals[2][lane], 16);
      if (f + 1 < faces) {
        std::memcpy(out + 9, &normals[3][lane], 16);
      } else {
        std::memcpy(out + 9, &normals[3][lane], 12);
      }
      const std::uint32_t b = static_cast<std::uint32_t>(4 * f);
      const U4(&tri)[2] = kFaceTable.triangles[rotate[lane] != 0 ? 1 : 0];
      const U4 t0 = tri[0] + b, t1 = tri[1] + b;
      std::memcpy(idx + 6 * f, &t0, 16);
      std::memcpy(idx + 6 * f + 4, &t1, 8);
    };
    // A whole group in a loop of known length, which the compiler unrolls.
    if (lanes == kLanes) {
      for (std::size_t lane = 0; lane < kLanes; ++lane) store(lane);
    } else {
      for (std::size_t lane = 0; lane < lanes; ++lane) store(lane);
    }
  }
}

// With AVX2, eight faces a group: the same operations on the same lanes, with half the
// arithmetic instructions (but for the square roots), and three-operand ones that spare the
// baseline's register copies. AVX2 brings
// no fused multiply-add (that is an instruction set of its own), so no product and sum is
// rounded once instead of twice.
#if defined(PL_AVX2_VERSIONS)
__attribute__((target("avx2"))) void SplitsAndNormalsAvx2(const float* pos, float* nrm, std::uint32_t* idx,
                                                          std::size_t faces) {
  SplitsAndNormalsOf<F8>(pos, nrm, idx, faces);
}
#endif

void GradientSplitsAndNormals(const float& firstPosition, float& firstNormal, std::uint32_t* idx, std::size_t faces) {
#if defined(PL_AVX2_VERSIONS)
  if (UseAvx2()) {
    SplitsAndNormalsAvx2(&firstPosition, &firstNormal, idx, faces);
    return;
  }
#endif
  SplitsAndNormalsOf<F4>(&firstPosition, &firstNormal, idx, faces);
}

// GradientOffset of four corners at once, one a lane, with the same operations in the same
// order: the same bits.
void GradientOffsets(const F4 (&d)[8], F4 (&offset)[3]) {
  const F4 &a = d[0], &b = d[1], &c = d[2], &dd = d[3], &e = d[4], &f = d[5], &g = d[6], &h = d[7];
  const F4 quarter = {0.25f, 0.25f, 0.25f, 0.25f}, eighth = {-0.125f, -0.125f, -0.125f, -0.125f};
  const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
  const F4 gx = b - a - c + dd - e + f - g + h;
  const F4 gy = -a - b + c + dd - e - f + g + h;
  const F4 gz = -a - b - c - dd + e + f + g + h;
  const F4 Gx = gx * quarter, Gy = gy * quarter, Gz = gz * quarter;
  const F4 s = (a + b + c + dd + e + f + g + h) * eighth;
  const F4 len2 = Gx * Gx + Gy * Gy + Gz * Gz;
  const I4 flat = len2 == zero;
  const F4 k = s / select(flat, one, len2);
  offset[0] = select(flat, zero, Gx * k);
  offset[1] = select(flat, zero, Gy * k);
  offset[2] = select(flat, zero, Gz * k);
}

// The densities of the voxel rows along z that the gradient corners read, each row (x, y) made
// on first use as one run of z = -2..31 (the back neighbour's last two voxels, then the chunk's
// or its neighbour's row), so that four corners next to each other on z read each of their
// eight densities with one load. A voxel's density is (byte - 127.5) times the step, as
// Voxel::density works it out, in floats: the same bits lane by lane. The corners of a plane of
// cells read voxel planes x - 1 .. x + 1, so four planes are kept, by x & 3, in the context's
// storage (too large for a small stack).
class DensityRows {
 public:
  static constexpr std::size_t kRowFloats = 40;  // 34 voxels, and the reads of three floats past them
  static constexpr std::size_t kFloats = 4 * 34 * kRowFloats;

  DensityRows(const Neighbourhood& n, std::vector<float>& storage) : n_(n) {
    if (storage.size() != kFloats) storage.assign(kFloats, 0.0f);
    densities_ = storage.data();
  }

  // Densities of voxels (x, y, -2 .. 31) at 0..33; x and y from -2 to 31.
  const float* Row(std::int32_t x, std::int32_t y) {
    const std::size_t s = static_cast<std::size_t>(x & 3);
    if (planeOf_[s] != x) {
      planeOf_[s] = x;
      made_[s] = 0;
    }
    float* row = densities_ + (s * 34 + static_cast<std::size_t>(y + 2)) * kRowFloats;
    const std::uint64_t bit = 1ull << (y + 2);
    if ((made_[s] & bit) == 0) {
      made_[s] |= bit;
      const std::uint32_t side = (static_cast<std::uint32_t>(x) >> 31) | ((static_cast<std::uint32_t>(y) >> 31) << 1);
      const std::int32_t at = ((x & 31) << 10) | ((y & 31) << 5);
      const Voxel* back = n_.src[side | 4u] + at;
      // Floats 0..35 are made (34 and 35 from zero bytes), 36..39 stay as first made; those
      // past 33 are read only by lanes of corners the masks do not hold.
      const Voxel* own = n_.src[side] + at;
#if defined(__SSE2__)
      // The 48 bytes (the back row's last two, the row, zeros) are put together in registers:
      // read back from a buffer just written in pieces, they would wait for those stores.
      const __m128i ownLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own));
      const __m128i ownHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own + 16));
      const __m128i backHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + 16));
      const __m128i bytes[3] = {_mm_or_si128(_mm_srli_si128(backHi, 14), _mm_slli_si128(ownLo, 2)),
                                _mm_or_si128(_mm_srli_si128(ownLo, 14), _mm_slli_si128(ownHi, 2)),
                                _mm_srli_si128(ownHi, 14)};
      // Bytes widened to 32-bit lanes by interleaving with zeros, then converted.
      const __m128i none = _mm_setzero_si128();
      const __m128 half = _mm_set1_ps(127.5f), step = _mm_set1_ps(Voxel::DENSITY_BYTE_CONVERT_INV);
      for (std::size_t i = 0; i < 3; ++i) {
        const __m128i lo = _mm_unpacklo_epi8(bytes[i], none), hi = _mm_unpackhi_epi8(bytes[i], none);
        const __m128i w[4] = {_mm_unpacklo_epi16(lo, none), _mm_unpackhi_epi16(lo, none), _mm_unpacklo_epi16(hi, none),
                              _mm_unpackhi_epi16(hi, none)};
        const std::size_t quads = i < 2 ? 4 : 1;
        for (std::size_t q = 0; q < quads; ++q)
          _mm_storeu_ps(row + 16 * i + 4 * q, _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(w[q]), half), step));
      }
#else
      std::uint8_t bytes[48] = {};
      bytes[0] = back[30]._densityByte;
      bytes[1] = back[31]._densityByte;
      std::memcpy(bytes + 2, own, 32);
      for (std::size_t i = 0; i < 36; ++i) row[i] = Voxel::FromByte(bytes[i]).density();
#endif
    }
    return row;
  }

 private:
  const Neighbourhood& n_;
  float* densities_ = nullptr;
  std::int32_t planeOf_[4] = {-99, -99, -99, -99};
  std::uint64_t made_[4] = {0, 0, 0, 0};
};

// The corners the gradient faces of a plane of cells use, gathered as bit masks while the walk
// goes along the plane's rows, and placed in the corner map, each once, when the plane is done.
// Corner masks are by key parts: bit z of row y is the corner with key parts (plane, y, z).
class PlaneCorners {
 public:
  PlaneCorners(const Neighbourhood& n, std::vector<float>& densities) : rows_(n, densities) {}

  // The corners of the faces of cell row (x, y), the cells with faces across x, y and z given by
  // their bits z + 1 (the cells' lower corners' key parts). Faces across x use the cell's own x
  // plane (near) at y and y + 1, and z and z + 1 on each; across y the near and the next (far)
  // plane at y, z and z + 1; across z both planes, y and y + 1, at z.
  void AddRow(std::int32_t y, std::uint64_t acrossX, std::uint64_t acrossY, std::uint64_t acrossZ) {
    const std::size_t r = static_cast<std::size_t>(y + 1);
    const std::uint64_t xs = acrossX | (acrossX << 1), ys = acrossY | (acrossY << 1);
    near_[r] |= xs | ys | acrossZ;
    near_[r + 1] |= xs | acrossZ;
    far_[r] |= ys | acrossZ;
    far_[r + 1] |= acrossZ;
  }

  // Places the corners plane x of cells added that are not in the map yet; faceRows has bit
  // y + 1 for each of its rows y with a face. The far corners of this plane are the near ones of
  // the next: those are kept as placed, the other masks emptied for the next plane.
  void PlacePlane(std::int32_t x, std::uint32_t faceRows, MeshBuilder::CornerMap& corners) {
    const std::int32_t nearPart = x + 1;
    const std::uint64_t rows = static_cast<std::uint64_t>(faceRows) | (static_cast<std::uint64_t>(faceRows) << 1);
    if ((rows | placedRows_) == 0) return;  // a plane without faces after another
    for (std::uint64_t left = rows; left != 0; left &= left - 1) {
      const std::int32_t r = std::countr_zero(left);
      PlaceRow(nearPart, r, near_[r] & ~placed_[r], corners);
      PlaceRow(nearPart + 1, r, far_[r], corners);
    }
    for (std::uint64_t left = placedRows_; left != 0; left &= left - 1) placed_[std::countr_zero(left)] = 0;
    for (std::uint64_t left = rows; left != 0; left &= left - 1) {
      const std::int32_t r = std::countr_zero(left);
      placed_[r] = far_[r];
      near_[r] = far_[r] = 0;
    }
    placedRows_ = rows;
  }

 private:
  // The corners of row (xPart, yPart) in mask, four neighbours on z at a time, one a lane: each
  // the cube corner moved by the offset of the eight voxels whose centres surround it (x fastest,
  // then y, then z), with MeshBuilder::Gradient's operations and the densities Voxel::density
  // gives ((byte - 127.5) times the step, in floats: exact lane by lane), so the same bits.
  // Lanes of corners the mask does not hold are worked out and dropped.
  void PlaceRow(std::int32_t xPart, std::int32_t yPart, std::uint64_t mask, MeshBuilder::CornerMap& corners) {
    if (mask == 0) return;
    // The corner with key parts (xPart, yPart, z) sits at (xPart - 1, yPart - 1, z - 1) between
    // voxels xPart - 2 and xPart - 1 on x (and so on), and voxel z is byte z + 2 of a row.
    const float* voxelRows[4] = {rows_.Row(xPart - 2, yPart - 2), rows_.Row(xPart - 1, yPart - 2),
                                 rows_.Row(xPart - 2, yPart - 1), rows_.Row(xPart - 1, yPart - 1)};
    const float x = static_cast<float>(xPart - 1) - 0.5f, y = static_cast<float>(yPart - 1) - 0.5f;
    const F4 baseX = {x, x, x, x}, baseY = {y, y, y, y};
    const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const std::int32_t keyXY = (xPart << 12) | (yPart << 6);
    while (mask != 0) {
      const std::int32_t z0 = std::countr_zero(mask);
      const std::uint64_t lanes = (mask >> z0) & 15u;
      mask &= ~(15ull << z0);
      F4 d[8];
      for (std::int32_t i = 0; i < 8; ++i) std::memcpy(&d[i], voxelRows[i & 3] + z0 + (i >> 2), 16);
      F4 offset[3];
      GradientOffsets(d, offset);
      const I4 z = I4{z0, z0 + 1, z0 + 2, z0 + 3} - 1;
      F4 at[4] = {baseX + offset[0], baseY + offset[1], (__builtin_convertvector(z, F4) - 0.5f) + offset[2], zero};
      transpose(at);
      for (std::int32_t lane = 0; lane < 4; ++lane) {
        if (((lanes >> lane) & 1u) == 0) continue;
        MeshBuilder::CornerMap::Padded p;
        std::memcpy(p.data(), &at[lane], 16);
        corners.place(keyXY | (z0 + lane), p);
      }
    }
  }

  DensityRows rows_;
  std::uint64_t near_[34] = {}, far_[34] = {}, placed_[34] = {};
  std::uint64_t placedRows_ = 0;
};

// The other meshers gather no corners.
struct NoCorners {
  NoCorners(const Neighbourhood&, std::vector<float>&) {}
};

// The three meshes are made by one walk over cells lo..lo + 31 and differ only in a face's
// corners and colours:
//   Basic     cube corners, one colour a face, split along v0-v2;
//   Shaded    cube corners darkened by their light levels (the solidity bits of the
//             open-side layer, a table lookup per face), split along the lighter diagonal;
//   Gradient  corners moved towards the zero-density surface, computed once per corner in the
//             context's gradientVerts, one colour a face, split along the shorter diagonal,
//             and normals from the triangles as pl::Mesh::recalculateNormals makes them.
enum class FaceKind { Basic, Shaded, Gradient };

// The walk of the face rule, with each cell's corner floats made once for its faces. The faces
// go straight into the mesh arrays in walk order: the solidity masks give their number up
// front, so the arrays are made at their exact size before the walk, and a quad record (72
// bytes a face, written and read back) is never needed.
template <FaceKind kKind>
std::unique_ptr<pl::Mesh> FaceMesh(const Neighbourhood& n, const DensityColors& gen, std::int32_t lo,
                                   MeshContext& ctx) {
  constexpr bool kShaded = kKind == FaceKind::Shaded;
  const RowMasks& rowMasks = ctx.rowMasks;
  BuildRowMasks(n, lo, ctx.rowMasks);
  const std::size_t count = CountFaces(lo, ctx.rowMasks, ctx.rowFaces, ctx.rowsWithFaces);
  if (count == 0) return nullptr;
  static_assert(sizeof(pl::Vec3) == 12 && sizeof(pl::Color32) == 4);
  auto mesh = std::make_unique<pl::Mesh>();
  mesh->positions.resize(count * 4);
  mesh->normals.resize(count * 4);
  mesh->colors.resize(count * 4);
  mesh->indices.resize(count * 6);
  char* pos = reinterpret_cast<char*>(static_cast<void*>(mesh->positions.data()));
  char* nrm = reinterpret_cast<char*>(static_cast<void*>(mesh->normals.data()));
  char* col = reinterpret_cast<char*>(static_cast<void*>(mesh->colors.data()));
  char* idx = reinterpret_cast<char*>(mesh->indices.data());
  std::uint32_t b = 0;
  const std::uint32_t end = static_cast<std::uint32_t>(count * 4);
  // The current colour's four darkened versions, as the bytes the colour array holds. A
  // cell's faces share their colour, and so do most neighbouring cells: they are made once
  // per change of colour.
  std::uint32_t shaded[4] = {0, 0, 0, 0};
  std::uint32_t shadedOf = 0;
  bool haveShaded = false;
  ColorCache color(gen);
  MeshBuilder::CornerMap& corners = ctx.gradientVerts;
  // The gradient faces of the current plane of cells: their first vertex and their corners.
  std::uint32_t planeFirst = 0;
  std::vector<std::uint16_t>& faceCorners = ctx.faceCorners;
  std::conditional_t<kKind == FaceKind::Gradient, PlaneCorners, NoCorners> planeCorners(n, ctx.gradientDensities);
  if constexpr (kKind == FaceKind::Gradient) {
    if (faceCorners.empty()) faceCorners.resize(static_cast<std::size_t>(4 * 3 * 32 * 32));
  }
  char* const positions = pos;
  // Rows with this many faces get their LayerGroups made (about the cost of ten faces'
  // single-bit reads).
  constexpr std::uint32_t kLayerGroupFaces = 24;
  const LayerGroups* layer = nullptr;
  const SideRows* sides = nullptr;
  // One face of cell (x, y, z) towards direction dirConstant::value; cell holds the cell
  // centre repeated over the 12 floats of four corners.
  auto face = [&](auto dirConstant, std::int32_t x, std::int32_t y, std::int32_t z, const F4(&cell)[3], pl::Color32 c) {
    constexpr std::int32_t di = decltype(dirConstant)::value;
    if (b == end) throw std::logic_error("MeshBuilder: more faces than counted");
    std::uint32_t key;
    std::memcpy(&key, &c, 4);
    std::uint32_t split = 0;
    if constexpr (kKind == FaceKind::Gradient) {
      // The corners' slots; their positions go in when the plane is done. The slot of a key is
      // its low bits, so the slot of the cell's key plus a corner's offset, cut to those bits,
      // is the corner's: the four are made at once in the 16-bit lanes of one word (a lane's sum
      // stays below 2^16, so none carries into the next).
      const std::uint64_t cellSlot = MeshBuilder::CornerMap::SlotOf(MeshBuilder::AdjIndex(x, y, z));
      const std::uint64_t slots = (cellSlot * 0x0001000100010001ull + kCornerSlotSteps.step[di]) &
                                  (MeshBuilder::CornerMap::kSlotMask * 0x0001000100010001ull);
      std::memcpy(faceCorners.data() + (b - planeFirst), &slots, 8);
      const U4 q = {key, key, key, key};
      std::memcpy(col, &q, 16);
    } else {
      const F4 p0 = cell[0] + kFaceTable.corner[di][0];
      const F4 p1 = cell[1] + kFaceTable.corner[di][1];
      const F4 p2 = cell[2] + kFaceTable.corner[di][2];
      std::memcpy(pos, &p0, 16);
      std::memcpy(pos + 16, &p1, 16);
      std::memcpy(pos + 32, &p2, 16);
      std::memcpy(nrm, kFaceTable.normal[di], 48);
      if constexpr (kShaded) {
        const std::uint32_t levels = PackedLightLevels<di>(x, y, z, *sides, layer, rowMasks);
        if (key != shadedOf || !haveShaded) {
          shadedOf = key;
          haveShaded = true;
          for (std::int32_t level = 0; level < 4; ++level) {
            const pl::Color32 sc = kLight.Adjust(c, level);
            std::memcpy(&shaded[level], &sc, 4);
          }
        }
        const U4 q = {shaded[levels & 3u], shaded[(levels >> 2) & 3u], shaded[(levels >> 4) & 3u],
                      shaded[(levels >> 6) & 3u]};
        std::memcpy(col, &q, 16);
        split = levels >> 8;
      } else {
        const U4 q = {key, key, key, key};
        std::memcpy(col, &q, 16);
      }
    }
    // The gradient faces get their split, and so their triangles, with their normals below.
    if constexpr (kKind != FaceKind::Gradient) {
      const U4(&tri)[2] = kFaceTable.triangles[split];
      const U4 t0 = tri[0] + b, t1 = tri[1] + b;
      std::memcpy(idx, &t0, 16);
      std::memcpy(idx + 16, &t1, 8);
    }
    pos += 48;
    nrm += 48;
    col += 16;
    idx += 24;
    b += 4;
  };
  using Left = std::integral_constant<std::int32_t, 0>;
  using Right = std::integral_constant<std::int32_t, 1>;
  using Down = std::integral_constant<std::int32_t, 2>;
  using Up = std::integral_constant<std::int32_t, 3>;
  using Back = std::integral_constant<std::int32_t, 4>;
  using Forward = std::integral_constant<std::int32_t, 5>;
  const std::uint64_t low32 = 0xffffffffull;
  for (std::int32_t x = lo; x <= lo + 31; ++x) {
    for (std::uint32_t faceRows = ctx.rowsWithFaces[x - lo]; faceRows != 0; faceRows &= faceRows - 1) {
      const std::int32_t y = lo + std::countr_zero(faceRows);
      const std::uint32_t inRow = ctx.rowFaces[x - lo][y - lo];
      LayerGroups groups;
      layer = nullptr;
      if (kShaded && inRow >= kLayerGroupFaces) {
        MakeLayerGroups(x, y, rowMasks, groups);
        layer = &groups;
      }
      // Only the shaded mesher reads them; the basic one's rows at x or y = 31 have no
      // neighbour row past them in the masks.
      std::optional<SideRows> rows;
      if constexpr (kShaded) {
        rows.emplace(x, y, rowMasks);
        sides = &*rows;
      }
      // Bit (z - lo) of each mask is the solidity of O, L, D or B of cell (x, y, z).
      const std::uint64_t r = rowMasks.Row(x, y);
      const std::uint64_t o = (r >> (lo + 2)) & low32;
      const std::uint64_t l = (rowMasks.Row(x - 1, y) >> (lo + 2)) & low32;
      const std::uint64_t d = (rowMasks.Row(x, y - 1) >> (lo + 2)) & low32;
      const std::uint64_t bk = (r >> (lo + 1)) & low32;
      std::uint64_t cells = (o ^ l) | (o ^ d) | (o ^ bk);
      if constexpr (kKind == FaceKind::Gradient) planeCorners.AddRow(y, o ^ l, o ^ d, o ^ bk);
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      while (cells != 0) {
        const std::int32_t bit = std::countr_zero(cells);
        cells &= cells - 1;
        const std::int32_t z = lo + bit;
        const bool os = ((o >> bit) & 1u) != 0, ls = ((l >> bit) & 1u) != 0, ds = ((d >> bit) & 1u) != 0,
                   bs = ((bk >> bit) & 1u) != 0;
        const float fz = static_cast<float>(z);
        // The cell centre repeated over the 12 floats of four corners.
        const F4 cell[3] = {{fx, fy, fz, fx}, {fy, fz, fx, fy}, {fz, fx, fy, fz}};
        if (os) {
          const pl::Color32 c = color(n.At(x, y, z));
          if (!ls) face(Left{}, x, y, z, cell, c);
          if (!ds) face(Down{}, x, y, z, cell, c);
          if (!bs) face(Back{}, x, y, z, cell, c);
        } else {
          if (ls) face(Right{}, x, y, z, cell, color(n.At(x - 1, y, z)));
          if (ds) face(Up{}, x, y, z, cell, color(n.At(x, y - 1, z)));
          if (bs) face(Forward{}, x, y, z, cell, color(n.At(x, y, z - 1)));
        }
      }
    }
    if constexpr (kKind == FaceKind::Gradient) {
      // The corners this plane added, then the positions of its faces: the corners of the
      // next plane of cells reuse the slots of this plane's lower ones.
      planeCorners.PlacePlane(x, ctx.rowsWithFaces[x - lo], corners);
      for (std::uint32_t v = planeFirst; v < b; v += 4) {
        const std::uint16_t* slots = faceCorners.data() + (v - planeFirst);
        char* out = positions + 12 * static_cast<std::size_t>(v);
        // Three stores of four floats (the fourth lane of each overwritten by the next) and
        // one of three.
        std::memcpy(out, corners.atSlot(slots[0]).data(), 16);
        std::memcpy(out + 12, corners.atSlot(slots[1]).data(), 16);
        std::memcpy(out + 24, corners.atSlot(slots[2]).data(), 16);
        std::memcpy(out + 36, corners.atSlot(slots[3]).data(), 12);
      }
      planeFirst = b;
    }
  }
  if (b != end) throw std::logic_error("MeshBuilder: fewer faces than counted");
  if constexpr (kKind == FaceKind::Gradient) {
    GradientSplitsAndNormals(mesh->positions.data()->x, mesh->normals.data()->x, mesh->indices.data(), count);
  }
  mesh->markChanged();
  return mesh;
}

}  // namespace

// [SECTION] Frame

std::unique_ptr<pl::Mesh> MeshBuilder::BuildMesh(const MeshInput& input, MeshType meshType, MeshContext& context) {
  const std::int32_t type = static_cast<std::int32_t>(meshType);
  if (type < 0 || type > 2) { throw std::out_of_range("meshType: unknown mesh type " + std::to_string(type)); }
  // A failed earlier build left nothing behind, but a collection filled by anything else must
  // not leak into this one either. (The chunk is the caller's to name.)
  context.quads.clear();
  context.gradientVerts.clear();
  CleanGuard guard{context};
  switch (meshType) {
    case MeshType::Gradient: return GradientMesh(input, context);
    case MeshType::AmbientOcclusion: return AmbientOcclusionMesh(input, context);
    case MeshType::Basic: break;
  }
  return BasicMesh(input, context);
}

bool MeshBuilder::NeedsNeighbour(MeshType meshType, std::int32_t side) {
  // The basic mesher visits cells 0..31: it reaches one voxel back along each axis at a time.
  return meshType != MeshType::Basic || side <= static_cast<std::int32_t>(Chunk::AdjDirection::Back);
}

MeshInput MeshBuilder::InputOf(const Chunk& c, const DensityColors* colors) {
  MeshInput in;
  in.chunkPos = c.chunkPos;
  in.voxels = c.voxelData.data();
  for (std::size_t d = 0; d < in.adjVoxels.size(); ++d) {
    if (const Chunk* adj = c.adjChunks[d]) in.adjVoxels[d] = adj->voxelData.data();
  }
  in.colors = colors;
  return in;
}

std::unique_ptr<pl::Mesh> MeshBuilder::BuildMesh(Chunk& c, MeshType meshType, const DensityColors& colors,
                                                 MeshContext& context) {
  struct Naming {
    MeshContext& ctx;
    ~Naming() { ctx.chunk = nullptr; }
  } naming{context};
  context.chunk = &c;
  return BuildMesh(InputOf(c, &colors), meshType, context);
}

std::unique_ptr<pl::Mesh> MeshBuilder::BuildMesh(Chunk& c, MeshType meshType, const DensityColors& colors) {
  MeshContext context;
  return BuildMesh(c, meshType, colors, context);
}

MeshContext& MeshBuilder::SharedContext() { return pl::currentContext<MeshContext>("MeshBuilder::SharedContext"); }

MeshContext& MeshBuilder::SharedContext(pl::Engine& engine) { return engine.modules().get<MeshContext>(); }

const Chunk* MeshBuilder::chunk() { return SharedContext().chunk; }

void MeshBuilder::Clean() { SharedContext().Clean(); }

bool MeshBuilder::IsClean() { return SharedContext().IsClean(); }

Voxel MeshBuilder::GetAdjVoxel(const Chunk& c, std::int32_t x, std::int32_t y, std::int32_t z) {
  static constexpr std::int32_t kSlot[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
  const std::uint32_t m = Neighbourhood::Mask(x, y, z);
  const std::int32_t wx = x & 31, wy = y & 31, wz = z & 31;
  if (m == 0) return c.GetVoxelUnsafe(wx, wy, wz);
  const Chunk* adj = c.adjChunks[static_cast<std::size_t>(kSlot[m])];
  if (adj == nullptr) Neighbourhood::Missing(c.chunkPos, kSlot[m]);
  return adj->GetVoxelUnsafe(wx, wy, wz);
}

pl::Color32 MeshBuilder::LightColorAdjust(pl::Color32 color, std::int32_t lightLevel) {
  if (lightLevel == 0) return color;
  const float product = Chunk::AMBIENT_OCCLUSION_STRENGTH * static_cast<float>(lightLevel);
  const float factor = 1.0f - product;
  auto scale = [factor](std::uint8_t ch) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(factor * static_cast<float>(ch)));
  };
  return pl::Color32{scale(color.r), scale(color.g), scale(color.b), color.a};
}

pl::Vec3 MeshBuilder::Gradient(float a, float b, float c, float d, float e, float f, float g, float h) {
  return GradientOffset(a, b, c, d, e, f, g, h);
}

void BuildSolidRows(const MeshInput& input, MeshContext::RowMasks& out) {
  BuildRowMasks(Neighbourhood(input, MeshType::AmbientOcclusion), -1, out);
}

// [SECTION] Basic mesher

std::unique_ptr<pl::Mesh> MeshBuilder::BasicMesh(const MeshInput& input, MeshContext& ctx) {
  const DensityColors& gen = ColorsOf(input);
  const Neighbourhood n(input, MeshType::Basic);
  return FaceMesh<FaceKind::Basic>(n, gen, 0, ctx);
}

// [SECTION] Ambient-occlusion mesher

std::unique_ptr<pl::Mesh> MeshBuilder::AmbientOcclusionMesh(const MeshInput& input, MeshContext& ctx) {
  const DensityColors& gen = ColorsOf(input);
  const Neighbourhood n(input, MeshType::AmbientOcclusion);
  return FaceMesh<FaceKind::Shaded>(n, gen, -1, ctx);
}

// [SECTION] Gradient mesher

std::unique_ptr<pl::Mesh> MeshBuilder::GradientMesh(const MeshInput& input, MeshContext& ctx) {
  const DensityColors& gen = ColorsOf(input);
  const Neighbourhood n(input, MeshType::Gradient);
  return FaceMesh<FaceKind::Gradient>(n, gen, -1, ctx);
}

}  // namespace VoxelEngine
