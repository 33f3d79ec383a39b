#pragma once
// The terrain's pools of one Engine, made on first use through Engine::modules(): idle chunks and
// parked render objects go with the engine whose managers and scenes used them, so none outlives
// it or turns up in a second engine. VoxelEngineManager::chunkPool() and
// Chunk::chunkRenderObjectPool(), the class-wide names chunks and managers use, are the current
// engine's (Engine::current()).
#include "voxel/storage/ObjectPool.h"

namespace pl {
class Engine;
}

namespace VoxelEngine {

class Chunk;
class ChunkRenderObject;

struct TerrainPools {
  TerrainPools();
  ~TerrainPools();
  TerrainPools(const TerrainPools&) = delete;
  TerrainPools& operator=(const TerrainPools&) = delete;

  // The current engine's; throws std::logic_error naming `call` when no engine is current.
  static TerrainPools& current(const char* call);

  ObjectPool<Chunk> chunks;
  ObjectPool<ChunkRenderObject> renderObjects;
};

}  // namespace VoxelEngine
