/*
 * Sizes both pools from constants of their users and looks up the current engine's instance,
 * passing on the caller's name for the error.
 */
#include "voxel/storage/TerrainPools.h"

#include "engine/core/CurrentContext.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/storage/Chunk.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine {

TerrainPools::TerrainPools()
    : chunks(VoxelEngineManager::CHUNK_POOL_SIZE), renderObjects(Chunk::RENDER_OBJECT_POOL_SIZE) {}

TerrainPools::~TerrainPools() = default;

TerrainPools& TerrainPools::current(const char* call) { return pl::currentContext<TerrainPools>(call); }

}  // namespace VoxelEngine
