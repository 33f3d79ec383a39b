#pragma once
// One 32 x 32 x 32 cube of voxels at an integer chunk position. It owns its voxels, links its
// seven lower-side neighbours (a chunk's mesh needs only its own voxels and theirs), tracks
// whether it is uniformly empty, uniformly solid or mixed, and holds the render object that
// shows its mesh.
//
// Threads: GenerateVoxelData runs on a worker while the chunk is in no chunk map and nothing
// else touches it; every other operation runs on the main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "voxel/storage/ObjectPool.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/storage/Voxel.h"

namespace VoxelEngine {

class ChunkRenderObject;
class VoxelEngineManager;
enum class MeshType : std::int32_t;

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
  // Shared by all chunks; created on first use.
  static ObjectPool<ChunkRenderObject>& chunkRenderObjectPool();

  Vector3i chunkPos;
  pl::Vec3 realPos{0.0f};
  std::shared_ptr<ChunkRenderObject> chunkRenderObject;
  VoxelEngineManager* voxelEngineManager = nullptr;
  FillType fillType = FillType::Null;
  std::vector<Voxel> voxelData;
  std::array<Chunk*, 7> adjChunks{};  // not owned
  bool dirtyMesh = false;

  Chunk();
  ~Chunk();
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  void Setup(const Vector3i& chunkPos, VoxelEngineManager* voxelEngineManager);
  void Clean();
  void Destroy();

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

  void FillAdjChunks();
  void UpdateAdjChunk(Chunk* chunk, std::int32_t side);
  bool CanBuildMesh();
  // True when the generator has to fill the chunk; otherwise it has been flooded.
  bool CheckTerrainBounds();
  // Worker thread. Throws when the manager has no generator or the generator fails; fillType is
  // then Null and the caller decides what becomes of the chunk.
  void GenerateVoxelData();
  void BuildMesh();

 private:
  void ReleaseChunkRenderObject();
  void ReleaseAdjChunks();
  void FloodVoxelData(Voxel floodVoxel);
};

}  // namespace VoxelEngine
