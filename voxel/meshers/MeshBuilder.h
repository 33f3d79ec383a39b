#pragma once
// Turns the voxels of one chunk (and of its seven lower-side neighbours) into one render mesh of
// unit square faces, two triangles each, wherever a solid voxel meets one that is not solid.
// Three meshers share the walk and the assembly:
//   Basic             flat faces, one colour each; visits cells 0..31 and needs the Left, Down
//                     and Back neighbours;
//   AmbientOcclusion  corners darkened by the solid voxels beside them, faces split along the
//                     lighter diagonal; visits cells -1..30 and needs all seven neighbours;
//   Gradient          corners moved towards the zero-density surface, normals recomputed from
//                     the triangles; visits cells -1..30 and needs all seven neighbours.
// Each cell (x, y, z) owns the faces on its three lower planes, so the meshes of neighbouring
// chunks tile space and every face belongs to exactly one chunk.
//
// A mesher is a function of its input: the chunk's voxels, those of the neighbours it needs
// (NeedsNeighbour) and the colours (MeshInput), with its scratch storage in a MeshContext the
// caller owns (the streaming manager keeps one, a tool or a worker its own). The chunk-taking
// BuildMesh is the same with the chunk's links as input.
//
// Threads: a context serves one build at a time; builds in different contexts share nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "voxel/storage/FastFloor.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/storage/Voxel.h"

namespace pl {
class Engine;
}  // namespace pl

namespace VoxelEngine {

class Chunk;
class DensityColors;
class MeshContext;

enum class MeshType : std::int32_t { Basic = 0, AmbientOcclusion = 1, Gradient = 2 };

// What a mesher reads. Nothing in it is owned; all of it must stay unchanged during the build.
struct MeshInput {
  Vector3i chunkPos;                        // names the chunk in messages
  const Voxel* voxels = nullptr;            // the chunk's 32768, at Chunk::VoxelDataIndex
  std::array<const Voxel*, 7> adjVoxels{};  // the neighbours' by Chunk::AdjDirection, or none
  const DensityColors* colors = nullptr;    // the face colours
};

class MeshBuilder {
 public:
  static constexpr std::int32_t ADJ_BIT_SIZE = 6;
  static constexpr std::int32_t ADJ_SIZE = 64;
  static constexpr std::int32_t ADJ_VOXEL_STEP_X = 4096;
  static constexpr std::int32_t ADJ_VOXEL_STEP_Y = 64;
  static constexpr std::int32_t ADJ_VOXEL_STEP_Z = 1;

  // Outward direction of a face, from its solid voxel into its open side.
  enum class Direction : std::int32_t { Left = 0, Right = 1, Down = 2, Up = 3, Back = 4, Forward = 5 };

  struct Quad {
    pl::Vec3 v0{0.0f}, v1{0.0f}, v2{0.0f}, v3{0.0f};
    pl::Color32 color;
    Direction direction = Direction::Left;
    // Light levels of v0..v3 (ambient occlusion) or corner keys (gradient); 0 otherwise.
    std::int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;

    Quad(const pl::Vec3& a, const pl::Vec3& b, const pl::Vec3& c, const pl::Vec3& d, pl::Color32 col, Direction dir)
        : v0(a), v1(b), v2(c), v3(d), color(col), direction(dir) {}
    Quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, pl::Color32 col)
        : color(col), i0(a), i1(b), i2(c), i3(d) {}
  };

  // Corner positions of the gradient mesher by corner key. The walk visits cells by ascending
  // x, and a cell's corners lie on its own x plane and the next, so once the walk has passed a
  // plane its corners are never asked for again: the map holds the last two x planes, 2 x 64^2
  // slots, and a key of an older plane reads as absent. Emptying it moves a generation number
  // on instead of touching the slots, so a build neither allocates nor clears more than it used.
  // A position is kept as four floats (the last one zero), which the mesher reads as one vector.
  class CornerMap {
   public:
    using Padded = std::array<float, 4>;
    bool contains(std::int32_t key) const { return !stamp_.empty() && stamp_[Slot(key)] == Stamp(key); }
    pl::Vec3 at(std::int32_t key) const {
      const Padded& v = value_[Slot(key)];
      return pl::Vec3(v[0], v[1], v[2]);
    }
    void emplace(std::int32_t key, const pl::Vec3& v);
    // The same with the position as the four floats the map keeps.
    void place(std::int32_t key, const Padded& v) {
      if (stamp_.empty()) Allocate();
      const std::size_t slot = Slot(key);
      const std::uint32_t stamp = Stamp(key);
      if (stamp_[slot] != stamp) ++size_;
      stamp_[slot] = stamp;
      value_[slot] = v;
    }
    // Where key's position is kept: its y and z, and the parity of its x. A walk that places
    // the corners of a plane before it reads them can work out the slots of its faces' corners
    // itself from this.
    static constexpr std::uint32_t kSlotMask = 0x1fff;
    static std::uint32_t SlotOf(std::int32_t key) { return static_cast<std::uint32_t>(Slot(key)); }
    const Padded& atSlot(std::uint32_t slot) const { return value_[slot]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

   private:
    static constexpr std::int32_t kKeyCount = ADJ_SIZE * ADJ_SIZE * ADJ_SIZE;
    // Which of the two planes (x parity), then y and z.
    static std::size_t Slot(std::int32_t key) {
      if (static_cast<std::uint32_t>(key) >= static_cast<std::uint32_t>(kKeyCount)) OutOfGrid(key);
      return static_cast<std::size_t>(static_cast<std::uint32_t>(key) & kSlotMask);
    }
    // The generation in the high bits, the key's x in the low six.
    std::uint32_t Stamp(std::int32_t key) const { return generation_ | static_cast<std::uint32_t>(key >> 12); }
    [[noreturn]] static void OutOfGrid(std::int32_t key);
    void Allocate();
    std::vector<std::uint32_t> stamp_;
    std::vector<Padded> value_;
    std::uint32_t generation_ = 64;
    std::size_t size_ = 0;
  };

  MeshBuilder() = delete;

  static const std::array<pl::Vec3, 6> directionNormals;

  // The mesh of the input, or none when it has no face. Throws std::out_of_range naming
  // "meshType" for an unknown mesher, and std::logic_error naming the side when a neighbour the
  // mesher reads is missing or naming the chunk when there are no colours. The context's
  // collections are empty afterwards in every case.
  static std::unique_ptr<pl::Mesh> BuildMesh(const MeshInput& input, MeshType meshType, MeshContext& context);
  // Whether that mesher reads the neighbour at side (a Chunk::AdjDirection).
  static bool NeedsNeighbour(MeshType meshType, std::int32_t side);
  // The input of a chunk: its voxels and those of its linked neighbours.
  static MeshInput InputOf(const Chunk& chunk, const DensityColors* colors);
  // The chunk's mesh, built in the context (which names the chunk while the build runs).
  static std::unique_ptr<pl::Mesh> BuildMesh(Chunk& chunk, MeshType meshType, const DensityColors& colors,
                                             MeshContext& context);
  // The same in a context made for this one build: for tools and tests that build now and then
  // (a context's storage is made on first use, so a caller that builds often keeps one).
  static std::unique_ptr<pl::Mesh> BuildMesh(Chunk& chunk, MeshType meshType, const DensityColors& colors);

  // The class-wide scratch state, one per engine: the context the engine's streaming managers
  // build in (the current engine's without an argument; std::logic_error when there is none),
  // so builds of one engine share their storage and two engines share nothing.
  static MeshContext& SharedContext();
  static MeshContext& SharedContext(pl::Engine& engine);
  // The shared context's chunk being meshed (none between builds), and its cleaning.
  static const Chunk* chunk();
  static void Clean();
  static bool IsClean();

  // Voxel at local coordinates -32..31 on each axis: negative coordinates read the lower-side
  // neighbour that holds them. Throws std::logic_error when that neighbour is missing.
  static Voxel GetAdjVoxel(const Chunk& chunk, std::int32_t localX, std::int32_t localY, std::int32_t localZ);
  // Corner key: position in a 64-per-axis grid shifted by one, so -1 maps to 0.
  static constexpr std::int32_t AdjIndex(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (x * 4096 + 4096) | (y * 64 + 64) | (z + 1);
  }
  // Halves away from zero.
  static std::int32_t FastRound(float f) { return static_cast<std::int32_t>(f >= 0.0f ? f + 0.5f : f - 0.5f); }
  static std::int32_t FastFloor(float f) { return VoxelEngine::FastFloor(f); }
  // Face colour darkened by 20 % per light level; alpha unchanged, level 0 unchanged.
  static pl::Color32 LightColorAdjust(pl::Color32 color, std::int32_t lightLevel);
  // Offset of a corner towards zero density from the eight densities around it (a..h in the
  // order x fastest, then y, then z); the zero vector when they have no gradient.
  static pl::Vec3 Gradient(float a, float b, float c, float d, float e, float f, float g, float h);

 private:
  static std::unique_ptr<pl::Mesh> BasicMesh(const MeshInput& input, MeshContext& context);
  static std::unique_ptr<pl::Mesh> AmbientOcclusionMesh(const MeshInput& input, MeshContext& context);
  static std::unique_ptr<pl::Mesh> GradientMesh(const MeshInput& input, MeshContext& context);
};

// The scratch storage of mesh builds, kept from one build to the next so that a build neither
// allocates nor clears more than it uses. Whoever meshes owns one (the streaming manager does).
class MeshContext {
 public:
  // Solidity of whole voxel rows along z, one bit per voxel: bit (z + 2) of row (x, y) for z
  // from -2 to 31, rows (x, y) for x and y from -2 to 31. Built once per build from the density
  // bytes (the top bit of a byte is its solidity), it lets the walk find the cells that have a
  // face with a few word operations per row, and answers the light tests with one bit each.
  struct RowMasks {
    std::uint64_t rows[34][34];

    std::uint64_t Row(std::int32_t x, std::int32_t y) const {
      return rows[static_cast<std::size_t>(x + 2)][static_cast<std::size_t>(y + 2)];
    }
    bool Solid(std::int32_t x, std::int32_t y, std::int32_t z) const { return ((Row(x, y) >> (z + 2)) & 1u) != 0; }
  };

  // Every row a build reads is rewritten by it first.
  RowMasks rowMasks;
  // Faces per row of cells, rowFaces[x - lo][y - lo] (at most 96 a row).
  std::uint8_t rowFaces[32][32];
  // Bit y - lo of rowsWithFaces[x - lo]: whether row (x, y) has a face.
  std::uint32_t rowsWithFaces[32];
  // The chunk being meshed by the chunk-taking BuildMesh, none between builds.
  const Chunk* chunk = nullptr;
  std::vector<MeshBuilder::Quad> quads;
  MeshBuilder::CornerMap gradientVerts;
  // The gradient mesher places the corners of a plane of cells when the plane is done, and
  // then the positions of the plane's faces: the slots of each face's four corners.
  std::vector<std::uint16_t> faceCorners;
  // The densities of the voxel rows its corners read.
  std::vector<float> gradientDensities;

  // Empties the scratch state, keeping its storage for the next build.
  void Clean() {
    chunk = nullptr;
    quads.clear();
    gradientVerts.clear();
  }
  // True when no build is running in the context and its collections are empty.
  bool IsClean() const { return chunk == nullptr && quads.empty() && gradientVerts.empty(); }
};

// The solidity rows the ambient-occlusion and gradient meshers read (rows x and y from -2 to 31,
// bits z from -2 to 31), for other passes over the same voxels. Throws std::logic_error naming
// the side when a neighbour is missing.
void BuildSolidRows(const MeshInput& input, MeshContext::RowMasks& out);

}  // namespace VoxelEngine
