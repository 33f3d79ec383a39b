#include "voxel/storage/Chunk.h"

#include <algorithm>
#include <stdexcept>

#include "voxel/render/ChunkRenderObject.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine {

const MeshType Chunk::MESH_TYPE = MeshType::AmbientOcclusion;

const std::array<Vector3i, 7> Chunk::adjChunkVectors{
    Vector3i{-1, 0, 0},  Vector3i{0, -1, 0}, Vector3i{0, 0, -1}, Vector3i{-1, -1, 0},
    Vector3i{-1, 0, -1}, Vector3i{0, -1, -1}, Vector3i{-1, -1, -1}};

ObjectPool<ChunkRenderObject>& Chunk::chunkRenderObjectPool() {
  static ObjectPool<ChunkRenderObject> pool(RENDER_OBJECT_POOL_SIZE);
  return pool;
}

Chunk::Chunk() : voxelData(static_cast<std::size_t>(VOXEL_COUNT)) {}

Chunk::~Chunk() = default;

void Chunk::Setup(const Vector3i& pos, VoxelEngineManager* manager) {
  chunkPos = pos;
  voxelEngineManager = manager;
  // In float, so that no chunk position overflows an int.
  realPos = pl::Vec3(static_cast<float>(pos.x) * 32.0f, static_cast<float>(pos.y) * 32.0f,
                     static_cast<float>(pos.z) * 32.0f);
  dirtyMesh = false;
}

void Chunk::Clean() {
  ReleaseChunkRenderObject();
  ReleaseAdjChunks();
}

void Chunk::Destroy() {
  ReleaseChunkRenderObject();
  ReleaseAdjChunks();
}

void Chunk::FillAdjChunks() {
  FillType t = fillType;
  bool complete = true;
  for (std::int32_t d = 0; d < ADJ_CHUNK_SIZE; ++d) {
    const Vector3i offset = adjChunkVectors[static_cast<std::size_t>(d)];
    Chunk* adj = voxelEngineManager->GetChunk(chunkPos + offset);
    adjChunks[static_cast<std::size_t>(d)] = adj;
    if (adj == nullptr) {
      complete = false;
    } else if (adj->fillType != t) {
      t = FillType::Mixed;
    }
    if (Chunk* upper = voxelEngineManager->GetChunk(chunkPos - offset)) {
      upper->UpdateAdjChunk(this, d);
    }
  }
  if (!complete) return;
  if (t != FillType::Mixed) {
    dirtyMesh = false;
  } else if (dirtyMesh) {
    voxelEngineManager->QueueChunkMeshing(chunkPos);
  }
}

void Chunk::UpdateAdjChunk(Chunk* chunk, std::int32_t side) {
  adjChunks[static_cast<std::size_t>(side)] = chunk;
  if (chunk != nullptr && dirtyMesh && CanBuildMesh()) {
    voxelEngineManager->QueueChunkMeshing(chunkPos);
  }
}

bool Chunk::CanBuildMesh() {
  FillType t = fillType;
  for (Chunk* adj : adjChunks) {
    if (adj == nullptr) return false;
    if (adj->fillType != t) t = FillType::Mixed;
  }
  if (t == FillType::Mixed) return true;
  dirtyMesh = false;
  return false;
}

bool Chunk::CheckTerrainBounds() {
  dirtyMesh = true;
  const TerrainGeneratorBase* g = voxelEngineManager->terrainGenerator.load();
  if (g == nullptr) throw std::logic_error("Chunk::CheckTerrainBounds: the manager has no terrain generator");
  if (g->MinHeight() > realPos.y + static_cast<float>(SIZE)) {
    FloodVoxelData(g->MinVoxel());
    return false;
  }
  if (realPos.y > g->MaxHeight()) {
    FloodVoxelData(g->MaxVoxel());
    return false;
  }
  return true;
}

void Chunk::GenerateVoxelData() {
  dirtyMesh = true;
  fillType = FillType::Null;
  const TerrainGeneratorBase* g = voxelEngineManager->terrainGenerator.load();
  if (g == nullptr) throw std::logic_error("Chunk::GenerateVoxelData: the manager has no terrain generator");
  g->GenerateChunk(*this);
}

void Chunk::BuildMesh() {
  if (!dirtyMesh) return;
  dirtyMesh = false;
  std::unique_ptr<pl::Mesh> mesh = MeshBuilder::BuildMesh(*this, MESH_TYPE);
  if (!mesh) {
    ReleaseChunkRenderObject();
    return;
  }
  if (!chunkRenderObject) {
    chunkRenderObject = chunkRenderObjectPool().Get();
    chunkRenderObject->Setup(chunkPos, realPos, *voxelEngineManager);
  }
  chunkRenderObject->SetMesh(std::move(mesh));
}

void Chunk::ReleaseChunkRenderObject() {
  if (!chunkRenderObject) return;
  if (chunkRenderObjectPool().Add(chunkRenderObject)) {
    chunkRenderObject->Clean();
  } else {
    chunkRenderObject->Destroy();
  }
  chunkRenderObject.reset();
}

void Chunk::ReleaseAdjChunks() {
  for (std::int32_t d = 0; d < ADJ_CHUNK_SIZE; ++d) {
    adjChunks[static_cast<std::size_t>(d)] = nullptr;
    if (voxelEngineManager == nullptr) continue;
    if (Chunk* upper =
            voxelEngineManager->GetChunk(chunkPos - adjChunkVectors[static_cast<std::size_t>(d)])) {
      upper->UpdateAdjChunk(nullptr, d);
    }
  }
}

void Chunk::FloodVoxelData(Voxel floodVoxel) {
  fillType = FillType::Null;
  TerrainGeneratorBase::ChunkFillUpdate(*this, floodVoxel);
  std::fill(voxelData.begin(), voxelData.end(), floodVoxel);
}

}  // namespace VoxelEngine
