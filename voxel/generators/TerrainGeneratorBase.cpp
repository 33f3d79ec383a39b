/*
 * Turns a coarse lattice of densities into the voxels of a chunk and records whether they are all
 * solid, all empty or mixed. SetInterpBitStep fixes the lattice dimensions and has to run before a
 * lattice is sized or read. A generator then computes its lattice and hands it to FillChunk, which
 * checks it, upsamples it and updates the fill type.
 */
#include "voxel/generators/TerrainGeneratorBase.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "noise/LatticeUpsample.h"
#include "voxel/storage/Chunk.h"

namespace VoxelEngine {

void TerrainGeneratorBase::ChunkFillUpdate(Chunk& chunk, Voxel voxel) {
  switch (chunk.fillType) {
    // Null means no voxel has been counted yet, so the first one decides between Solid and Empty.
    // A later voxel of the other kind gives Mixed, which no further voxel changes.
    case Chunk::FillType::Null:
      chunk.fillType = voxel.IsSolid() ? Chunk::FillType::Solid : Chunk::FillType::Empty;
      break;
    case Chunk::FillType::Solid:
      if (!voxel.IsSolid()) chunk.fillType = Chunk::FillType::Mixed;
      break;
    case Chunk::FillType::Empty:
      if (voxel.IsSolid()) chunk.fillType = Chunk::FillType::Mixed;
      break;
    case Chunk::FillType::Mixed: break;
  }
}

pl::Color32 TerrainGeneratorBase::Lerp(pl::Color32 a, pl::Color32 b, float t) {
  // The clamp keeps each channel between its two end values, so the cast to a byte cannot
  // overflow. Halfway from 112 to 97 is 104.5, stored as 104.
  t = std::min(std::max(t, 0.0f), 1.0f);
  auto channel = [t](std::uint8_t ca, std::uint8_t cb) {
    const float fa = static_cast<float>(ca);
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(fa + (static_cast<float>(cb) - fa) * t));
  };
  return pl::Color32{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

void TerrainGeneratorBase::SetInterpBitStep(std::int32_t step) {
  interpBitStep = step;
  // The extra point is the far side of the last cell, needed to interpolate there. Step 2 gives 8
  // cells, 9 points per axis, 81 per x layer and a scale of 0.25.
  interpSize = (32 >> step) + 1;
  interpSizeSq = interpSize * interpSize;
  interpScale = 1.0f / static_cast<float>(1 << step);
}

float TerrainGeneratorBase::VoxelInterpLookup(std::int32_t localX, std::int32_t localY, std::int32_t localZ,
                                              const std::vector<float>& L) const {
  // For local 31 and step 2 this is 31.5 * 0.25 = 7.875: cell 7, fraction 0.875, so the upper
  // neighbour is index 8, the last one.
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
  const float c000 = L[base], c100 = L[base + sq], c010 = L[base + sz], c110 = L[base + sq + sz], c001 = L[base + 1],
              c101 = L[base + sq + 1], c011 = L[base + sz + 1], c111 = L[base + sq + sz + 1];
  // Blends along x, then y, then z. Another order could round differently and break the exact
  // match with the kernel in FillChunk.
  const float a0 = c000 + tx * (c100 - c000);
  const float a1 = c010 + tx * (c110 - c010);
  const float b0 = c001 + tx * (c101 - c001);
  const float b1 = c011 + tx * (c111 - c011);
  const float A = a0 + ty * (a1 - a0);
  const float B = b0 + ty * (b1 - b0);
  return A + tz * (B - A);
}

void TerrainGeneratorBase::FillChunk(Chunk& chunk, const std::vector<float>& L) const {
  const std::size_t n = static_cast<std::size_t>(interpSize);
  // The test for less than 2 also catches a generator whose step was never set: its size 0 would
  // match an empty lattice.
  if (interpSize < 2 || L.size() != n * n * n) {
    throw std::logic_error(std::string(Name()) + ": lattice of " + std::to_string(L.size()) +
                           " values for interpolation size " + std::to_string(interpSize) + Where(chunk));
  }
  if (interpBitStep < 0 || interpBitStep > 5) {
    throw std::logic_error(std::string(Name()) + ": lattice step " + std::to_string(interpBitStep) + " outside 0 to 5" +
                           Where(chunk));
  }
  // The SIMD kernel computes exactly what VoxelInterpLookup and Voxel's quantisation give,
  // operation for operation, for every voxel in index order.
  bool anySolid = false, allSolid = false;
  pl::noise::UpsampleLatticeToBytes(L.data(), interpBitStep, reinterpret_cast<std::uint8_t*>(chunk.voxelData.data()),
                                    anySolid, allSolid);
  // The fill type after every voxel in turn depends only on which kinds were written, and on
  // the first kind when only one was.
  const Voxel first = chunk.voxelData[0];
  ChunkFillUpdate(chunk, first);
  // One voxel of the opposite kind is enough to reach Mixed, so two updates stand in for 32768.
  if (first.IsSolid() ? !allSolid : anySolid) { ChunkFillUpdate(chunk, first.IsSolid() ? Voxel::Empty : Voxel::Solid); }
}

std::string TerrainGeneratorBase::Where(const Chunk& chunk) const {
  return " (chunk " + chunk.chunkPos.ToString() + ")";
}

}  // namespace VoxelEngine
