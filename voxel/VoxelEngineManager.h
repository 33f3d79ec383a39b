#pragma once
// What chunks need of the streaming manager: the chunk map, the mesh queue, the active
// generator and the parent of the render objects, with synchronous loading and unloading.
// Main thread, except that workers read terrainGenerator (atomically).
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "voxel/Chunk.h"
#include "voxel/ObjectPool.h"
#include "voxel/Vector3i.h"

namespace VoxelEngine {

class TerrainGeneratorBase;

class VoxelEngineManager {
 public:
  static constexpr std::int32_t CHUNK_POOL_SIZE = 128;

  VoxelEngineManager();
  ~VoxelEngineManager();
  VoxelEngineManager(const VoxelEngineManager&) = delete;
  VoxelEngineManager& operator=(const VoxelEngineManager&) = delete;

  // The active generator; workers read it while the main thread may replace it.
  std::atomic<TerrainGeneratorBase*> terrainGenerator{nullptr};

  // Idle chunks, shared by all managers.
  static ObjectPool<Chunk>& chunkPool();

  Chunk* GetChunk(const Vector3i& chunkPos) const;
  // Throws std::out_of_range when no chunk is loaded there.
  Chunk& GetChunkUnsafe(const Vector3i& chunkPos) const;
  void QueueChunkMeshing(const Vector3i& chunkPos) { chunkMeshQueue.push_back(chunkPos); }

  // Loads a chunk on the calling thread: bounds check or generation, links, then into the map.
  // A generator that throws leaves the chunk empty and the message in lastGenerationError, so
  // the load still ends. Does nothing when the position is already loaded.
  Chunk* LoadChunk(const Vector3i& chunkPos);
  void UnloadChunk(Chunk& chunk);
  // Meshes every queued chunk that can be meshed, in queue order; returns how many.
  std::int32_t MeshQueuedChunks();

  const std::unordered_map<Vector3i, std::shared_ptr<Chunk>>& chunks() const { return chunkMap; }
  const std::deque<Vector3i>& meshQueue() const { return chunkMeshQueue; }
  const std::string& lastGenerationError() const { return lastGenerationError_; }

 private:
  std::unordered_map<Vector3i, std::shared_ptr<Chunk>> chunkMap;
  std::deque<Vector3i> chunkMeshQueue;
  std::string lastGenerationError_;
};

}  // namespace VoxelEngine
