/*
 * Keeps the loaded chunks, keyed by chunk position, and takes them from creation to meshing.
 * LoadChunk gets a chunk from the shared pool, fills it and links it to its neighbours before it
 * enters chunkMap; UnloadChunk takes it out again and offers it back to the pool. Positions
 * waiting in chunkMeshQueue are turned into meshes by MeshQueuedChunks.
 */
#include "voxel/VoxelEngineManager.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "voxel/TerrainGeneratorBase.h"

namespace VoxelEngine {

void VoxelEngineManager::describe(pl::Describe<VoxelEngineManager>& d) {
  d.field("terrainGenerator", &VoxelEngineManager::terrainGeneratorRef);
  // Without one the renderer draws with its default material.
  d.field("meshMaterial", &VoxelEngineManager::meshMaterial).optional();
}

VoxelEngineManager::VoxelEngineManager() = default;

void VoxelEngineManager::wake() {
  owner_ = &object();
  terrainGenerator.store(terrainGeneratorRef.get());
}

// Both members must change together, since MeshBuilder takes its face colours through
// terrainGenerator alone.
void VoxelEngineManager::SetTerrainGenerator(TerrainGeneratorBase* generator) {
  terrainGeneratorRef = generator;
  terrainGenerator.store(generator);
}

VoxelEngineManager::~VoxelEngineManager() {
  // The manager goes with its scene, whose objects (the render objects among them) are being
  // freed too: the chunks let go of their render objects and links without touching the scene,
  // and go back to the pool clean.
  for (auto& entry : chunkMap) {
    Chunk& c = *entry.second;
    c.chunkRenderObject.reset();
    c.adjChunks.fill(nullptr);
    c.voxelEngineManager = nullptr;
    chunkPool().Add(entry.second);
  }
}

ObjectPool<Chunk>& VoxelEngineManager::chunkPool() {
  static ObjectPool<Chunk> pool(CHUNK_POOL_SIZE);
  return pool;
}

Chunk* VoxelEngineManager::GetChunk(const Vector3i& chunkPos) const {
  const auto it = chunkMap.find(chunkPos);
  return it == chunkMap.end() ? nullptr : it->second.get();
}

// Throws std::out_of_range when no chunk is loaded at the position.
Chunk& VoxelEngineManager::GetChunkUnsafe(const Vector3i& chunkPos) const {
  return *chunkMap.at(chunkPos);
}

Chunk* VoxelEngineManager::LoadChunk(const Vector3i& chunkPos) {
  if (Chunk* existing = GetChunk(chunkPos)) return existing;
  std::shared_ptr<Chunk> chunk = chunkPool().Get();
  chunk->Setup(chunkPos, this);
  if (chunk->CheckTerrainBounds()) {
    try {
      chunk->GenerateVoxelData();
    } catch (const std::exception& e) {
      lastGenerationError_ = e.what();
      if (owner_ != nullptr) engine().log().write("Chunk " + chunkPos.ToString() + " left empty: " + e.what());
      // Reset to Null first: ChunkFillUpdate then turns Null into Empty, whereas a chunk left
      // Solid by a half-finished generation would become Mixed.
      chunk->fillType = Chunk::FillType::Null;
      for (Voxel& v : chunk->voxelData) v = Voxel::Empty;
      TerrainGeneratorBase::ChunkFillUpdate(*chunk, Voxel::Empty);
    }
  }
  chunk->FillAdjChunks();
  Chunk* raw = chunk.get();
  chunkMap.emplace(chunkPos, std::move(chunk));
  return raw;
}

void VoxelEngineManager::UnloadChunk(Chunk& chunk) {
  const auto it = chunkMap.find(chunk.chunkPos);
  // A matching position is not enough: another chunk may be stored there, so the address must
  // match too.
  if (it == chunkMap.end() || it->second.get() != &chunk) return;
  // Moved out before the erase, so the chunk outlives its map entry.
  std::shared_ptr<Chunk> owned = std::move(it->second);
  chunkMap.erase(it);
  if (chunkPool().Add(owned)) {
    owned->Clean();
  } else {
    owned->Destroy();
  }
}

std::int32_t VoxelEngineManager::MeshQueuedChunks() {
  std::int32_t meshed = 0;
  while (!chunkMeshQueue.empty()) {
    const Vector3i pos = chunkMeshQueue.front();
    chunkMeshQueue.pop_front();
    // The queue holds positions, not pointers, so a chunk unloaded while waiting is just not
    // found, and is dropped uncounted.
    Chunk* c = GetChunk(pos);
    if (c != nullptr && c->CanBuildMesh()) {
      c->BuildMesh();
      ++meshed;
    }
  }
  return meshed;
}

}  // namespace VoxelEngine
