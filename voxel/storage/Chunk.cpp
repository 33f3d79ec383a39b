/*
 * Takes a chunk from placement through voxel filling to displayed meshes, and back again. Setup
 * comes first, since the bounds test reads realPos and Setup clears the dirty flag that both fill
 * routes set. FillAdjChunks then links the chunk both ways with its neighbours and queues
 * positions that have become ready, and BuildMesh consumes the dirty flag and passes its meshes to
 * a pooled render object. Clean and Destroy undo the links and give the render object up.
 */
#include "voxel/storage/Chunk.h"

#include <algorithm>
#include <stdexcept>

#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/meshers/FarMesh.h"
#include "voxel/meshers/MergedFaces.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/storage/TerrainPools.h"

namespace VoxelEngine {

const MeshType Chunk::MESH_TYPE = MeshType::AmbientOcclusion;

const std::array<Vector3i, 7> Chunk::adjChunkVectors{Vector3i{-1, 0, 0},  Vector3i{0, -1, 0},  Vector3i{0, 0, -1},
                                                     Vector3i{-1, -1, 0}, Vector3i{-1, 0, -1}, Vector3i{0, -1, -1},
                                                     Vector3i{-1, -1, -1}};

ObjectPool<ChunkRenderObject>& Chunk::chunkRenderObjectPool() {
  return TerrainPools::current("Chunk::chunkRenderObjectPool").renderObjects;
}

Chunk::Chunk() : voxelData(static_cast<std::size_t>(VOXEL_COUNT)) {}

Chunk::~Chunk() = default;

namespace {

Chunk* Find(const ChunkMap& loaded, const Vector3i& pos) {
  const auto it = loaded.find(pos);
  return it == loaded.end() ? nullptr : it->second.get();
}

}  // namespace

void Chunk::Setup(const Vector3i& pos) {
  chunkPos = pos;
  // In float, so that no chunk position overflows an int.
  realPos =
      pl::Vec3(static_cast<float>(pos.x) * 32.0f, static_cast<float>(pos.y) * 32.0f, static_cast<float>(pos.z) * 32.0f);
  dirtyMesh = false;
}

void Chunk::Clean(const ChunkMap& loaded) {
  ReleaseChunkRenderObject();
  ReleaseAdjChunks(loaded);
}

void Chunk::Destroy(const ChunkMap& loaded) {
  ReleaseChunkRenderObject();
  ReleaseAdjChunks(loaded);
}

// One pass over seven offsets serves both directions. For d = 0 at chunk (0, 0, 0), the lower
// neighbour is (-1, 0, 0), and the upper one is (1, 0, 0), which stores this chunk in its own slot
// 0.
void Chunk::FillAdjChunks(const ChunkMap& loaded, ChunkMeshQueue& meshQueue) {
  FillType t = fillType;
  bool complete = true;
  for (std::int32_t d = 0; d < ADJ_CHUNK_SIZE; ++d) {
    const Vector3i offset = adjChunkVectors[static_cast<std::size_t>(d)];
    Chunk* adj = Find(loaded, chunkPos + offset);
    adjChunks[static_cast<std::size_t>(d)] = adj;
    if (adj == nullptr) {
      complete = false;
    } else if (adj->fillType != t) {
      t = FillType::Mixed;
    }
    if (Chunk* upper = Find(loaded, chunkPos - offset)) {
      if (upper->UpdateAdjChunk(this, d)) meshQueue.push_back(upper->chunkPos);
    }
  }
  if (!complete) return;
  // Eight chunks of one fill type have no surface between them, so the pending mesh is dropped
  // instead of queued.
  if (t != FillType::Mixed) {
    dirtyMesh = false;
  } else if (dirtyMesh) {
    meshQueue.push_back(chunkPos);
  }
}

bool Chunk::UpdateAdjChunk(Chunk* chunk, std::int32_t side) {
  adjChunks[static_cast<std::size_t>(side)] = chunk;
  return chunk != nullptr && dirtyMesh && CanBuildMesh();
}

// Not a pure query: when all seven links exist and share this chunk's fill type, it also clears
// dirtyMesh. With a link missing the flag stays set, so a later link can still trigger the mesh.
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

// Both comparisons are strict, so a chunk that just touches a height limit still goes to the
// generator. At chunk y = -2 the cube spans -64 to -32; a minimum height of -20 lies above its
// top, and it is flooded.
bool Chunk::CheckTerrainBounds(const TerrainGeneratorBase& g) {
  dirtyMesh = true;
  if (g.MinHeight() > realPos.y + static_cast<float>(SIZE)) {
    FloodVoxelData(g.MinVoxel());
    return false;
  }
  if (realPos.y > g.MaxHeight()) {
    FloodVoxelData(g.MaxVoxel());
    return false;
  }
  return true;
}

void Chunk::GenerateVoxelData(const TerrainGeneratorBase& g) {
  dirtyMesh = true;
  fillType = FillType::Null;
  g.GenerateChunk(*this);
}

void Chunk::BuildMesh(const ChunkMeshing& meshing) {
  if (!dirtyMesh) return;
  dirtyMesh = false;
  const MeshInput input = MeshBuilder::InputOf(*this, meshing.colors);
  std::unique_ptr<pl::Mesh> mesh = MeshBuilder::BuildMesh(input, MESH_TYPE, meshing.mesher);
  if (!mesh) {
    ReleaseChunkRenderObject();
    return;
  }
  // Both are built before either is shown, so a failed build leaves the old pair.
  std::unique_ptr<pl::Mesh> farMesh = meshing.farMeshDistance > 0.0f ? BuildFarMesh(input, meshing.mesher) : nullptr;
  // Reads the full mesh, so it must run before SetMesh is given that pointer by move.
  std::unique_ptr<pl::Mesh> midMesh = meshing.midMeshDistance > 0.0f ? MergeFlatFaces(*mesh) : nullptr;
  if (!chunkRenderObject) {
    if (meshing.parent == nullptr) {
      throw std::logic_error("Chunk " + chunkPos.ToString() + ": no scene object to put its render object under");
    }
    chunkRenderObject = chunkRenderObjectPool().Get();
    chunkRenderObject->Setup(chunkPos, realPos, *meshing.parent);
    chunkRenderObject->meshRenderer->setSharedMaterial(meshing.material);
  }
  chunkRenderObject->SetMesh(std::move(mesh));
  chunkRenderObject->SetFarMesh(std::move(farMesh), meshing.farMeshDistance);
  chunkRenderObject->SetMidMesh(std::move(midMesh), meshing.midMeshDistance);
}

void Chunk::ReleaseChunkRenderObject() {
  if (!chunkRenderObject) return;
  // The pool receives a copy of the shared pointer, so the chunk's own is still valid for Clean or
  // Destroy below.
  if (chunkRenderObjectPool().Add(chunkRenderObject)) {
    chunkRenderObject->Clean();
  } else {
    chunkRenderObject->Destroy();
  }
  chunkRenderObject.reset();
}

void Chunk::ReleaseAdjChunks(const ChunkMap& loaded) {
  for (std::int32_t d = 0; d < ADJ_CHUNK_SIZE; ++d) {
    adjChunks[static_cast<std::size_t>(d)] = nullptr;
    // The same d names this chunk's slot in the upper neighbour, mirroring FillAdjChunks. Passing
    // null makes the call return false, so there is nothing to queue.
    if (Chunk* upper = Find(loaded, chunkPos - adjChunkVectors[static_cast<std::size_t>(d)])) {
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
