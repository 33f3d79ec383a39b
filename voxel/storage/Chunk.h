#pragma once
// One 32 x 32 x 32 cube of voxels at an integer chunk position. It owns its voxels, links its
// seven lower-side neighbours (a chunk's mesh needs only its own voxels and theirs), tracks
// whether it is uniformly empty, uniformly solid or mixed, and holds the render object that
// shows its mesh.
//
// The chunk keeps no way back to whoever loaded it: what an operation needs (the loaded chunks,
// the generator, where meshes go) comes in as arguments, and what it asks for (meshing) goes
// out the same way.
//
// Threads: GenerateVoxelData runs on a worker while the chunk is in no chunk map and nothing
// else touches it; every other operation runs on the main thread.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "voxel/storage/ObjectPool.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/storage/Voxel.h"

namespace pl {
class Material;
class Object;
}  // namespace pl

namespace VoxelEngine {

class Chunk;
class ChunkRenderObject;
class MeshContext;
class DensityColors;
class TerrainGeneratorBase;
enum class MeshType : std::int32_t;

// The loaded chunks by position.
using ChunkMap = std::unordered_map<Vector3i, std::shared_ptr<Chunk>>;
// Positions waiting to be meshed, in order.
using ChunkMeshQueue = std::deque<Vector3i>;

// What BuildMesh needs: the scratch storage of the mesher, the face colours, and where a new
// render object goes (its parent object and the material it draws with).
struct ChunkMeshing {
  MeshContext& mesher;
  const DensityColors* colors;  // none: the build fails, naming the chunk
  pl::Object* parent;
  std::shared_ptr<pl::Material> material;
  // Above 0, the chunk's far mesh is built too, for cameras at least this far from its box.
  float farMeshDistance = 0.0f;
  // Above 0, so is its middle level, for cameras at least this far (and nearer than the far mesh's).
  float midMeshDistance = 0.0f;
};

class Chunk {
 public:
  static constexpr std::int32_t SIZE = 32;
  static constexpr std::int32_t BIT_SIZE = 5;
  static constexpr std::int32_t BIT_MASK = 31;
  static constexpr std::int32_t SIZE2 = 16;
  static constexpr std::int32_t VOXEL_STEP_X = 1024;
  static constexpr std::int32_t VOXEL_STEP_Y = 32;
  static constexpr std::int32_t VOXEL_STEP_Z = 1;
  static constexpr std::int32_t VOXEL_STEP_CHUNK_X = 32768;
  static constexpr std::int32_t VOXEL_STEP_CHUNK_Y = 1024;
  static constexpr std::int32_t VOXEL_STEP_CHUNK_Z = 32;
  static constexpr std::int32_t ADJ_CHUNK_SIZE = 7;
  static constexpr std::int32_t VOXEL_COUNT = SIZE * SIZE * SIZE;
  static const MeshType MESH_TYPE;  // AmbientOcclusion
  static constexpr bool GENERATE_COLLIDERS = false;
  static constexpr bool GRADIENT_MESH = false;
  static constexpr bool GENERATE_AMBIENT_OCCLUSION = true;
  static constexpr float AMBIENT_OCCLUSION_STRENGTH = 0.2f;
  static constexpr std::int32_t RENDER_OBJECT_POOL_SIZE = 64;

  enum class AdjDirection : std::int32_t {
    Left = 0,
    Down = 1,
    Back = 2,
    LeftDown = 3,
    LeftBack = 4,
    DownBack = 5,
    LeftDownBack = 6,
  };

  enum class FillType : std::int32_t { Null = 0, Mixed = 1, Empty = 2, Solid = 3 };

  // Offsets of the neighbours by AdjDirection.
  static const std::array<Vector3i, 7> adjChunkVectors;
  // Shared by all chunks of the current engine (TerrainPools.h); created on first use.
  static ObjectPool<ChunkRenderObject>& chunkRenderObjectPool();

  Vector3i chunkPos;
  pl::Vec3 realPos{0.0f};
  std::shared_ptr<ChunkRenderObject> chunkRenderObject;
  FillType fillType = FillType::Null;
  std::vector<Voxel> voxelData;
  std::array<Chunk*, 7> adjChunks{};  // not owned
  bool dirtyMesh = false;

  Chunk();
  ~Chunk();
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  void Setup(const Vector3i& chunkPos);
  // Both let go of the render object and of the links, and unlink the chunk from the upper
  // neighbours in loaded (the chunks it is leaving).
  void Clean(const ChunkMap& loaded);
  void Destroy(const ChunkMap& loaded);

  static constexpr std::int32_t VoxelDataIndex(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (x << 10) | (y << 5) | z;
  }
  // No range check: coordinates must be 0 to 31.
  Voxel GetVoxelUnsafe(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return voxelData[static_cast<std::size_t>(VoxelDataIndex(x, y, z))];
  }
  // Voxel::Empty outside the chunk.
  Voxel GetVoxel(std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (((x | y | z) & ~BIT_MASK) != 0) return Voxel::Empty;
    return GetVoxelUnsafe(x, y, z);
  }

  // Links the chunk to its lower neighbours in loaded and the upper ones to it; the positions
  // that become ready to mesh (this chunk's, its upper neighbours') go to meshQueue.
  void FillAdjChunks(const ChunkMap& loaded, ChunkMeshQueue& meshQueue);
  // True when the chunk should now be queued for meshing.
  bool UpdateAdjChunk(Chunk* chunk, std::int32_t side);
  bool CanBuildMesh();
  // True when the generator has to fill the chunk; otherwise it has been flooded.
  bool CheckTerrainBounds(const TerrainGeneratorBase& generator);
  // Worker thread. Throws when the generator fails; fillType is then Null and the caller
  // decides what becomes of the chunk.
  void GenerateVoxelData(const TerrainGeneratorBase& generator);
  void BuildMesh(const ChunkMeshing& meshing);

 private:
  void ReleaseChunkRenderObject();
  void ReleaseAdjChunks(const ChunkMap& loaded);
  void FloodVoxelData(Voxel floodVoxel);
};

}  // namespace VoxelEngine
