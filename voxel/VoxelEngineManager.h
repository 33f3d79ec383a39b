#pragma once
// The streaming manager, a host component; the render objects of its chunks are children of
// its object. This part holds what chunks need of it: the chunk map, the mesh queue, the active
// generator, the mesh material and the parent object, with synchronous loading and unloading.
// Main thread, except that workers read terrainGenerator (atomically).
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "voxel/Chunk.h"
#include "voxel/ObjectPool.h"
#include "voxel/Vector3i.h"

namespace VoxelEngine {

class TerrainGeneratorBase;

class VoxelEngineManager : public pl::Component {
  PL_COMPONENT(VoxelEngineManager)
 public:
  static constexpr std::int32_t CHUNK_POOL_SIZE = 128;
  static void describe(pl::Describe<VoxelEngineManager>& d);

  VoxelEngineManager();
  ~VoxelEngineManager() override;
  VoxelEngineManager(const VoxelEngineManager&) = delete;
  VoxelEngineManager& operator=(const VoxelEngineManager&) = delete;

  // The active generator; workers read it while the main thread may replace it. Scene data
  // sets it through the field "terrainGenerator" (terrainGeneratorRef).
  std::atomic<TerrainGeneratorBase*> terrainGenerator{nullptr};
  pl::Ref<TerrainGeneratorBase> terrainGeneratorRef;
  // The material of every chunk render object.
  pl::AssetRef<pl::Material> meshMaterial;

  // Replaces the active generator (the overlay's buttons do this).
  void SetTerrainGenerator(TerrainGeneratorBase* generator);
  // The parent of the render objects: this component's object, or none outside a scene.
  pl::Object* ParentObject() const { return owner_; }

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

 protected:
  void wake() override;

 private:
  pl::Object* owner_ = nullptr;
  std::unordered_map<Vector3i, std::shared_ptr<Chunk>> chunkMap;
  std::deque<Vector3i> chunkMeshQueue;
  std::string lastGenerationError_;
};

}  // namespace VoxelEngine
