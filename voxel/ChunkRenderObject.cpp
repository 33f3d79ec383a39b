/*
 * Holds what one chunk shows on screen, in an object that can be used again: Setup binds it to a
 * place and switches it on, SetMesh hands it geometry, and Clean or Destroy drops that geometry
 * and switches it off.
 */
#include "voxel/ChunkRenderObject.h"

#include "voxel/VoxelEngineManager.h"

namespace VoxelEngine {

ChunkRenderObject::ChunkRenderObject() = default;
ChunkRenderObject::~ChunkRenderObject() = default;

std::string ChunkRenderObject::NameFor(const Vector3i& p) {
  return "Chunk (" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
         ")";
}

void ChunkRenderObject::Setup(const Vector3i& chunkPos, const pl::Vec3& realPos,
                              VoxelEngineManager& manager) {
  parent_ = &manager;
  position_ = realPos;
  name_ = NameFor(chunkPos);
  active_ = true;
}

// The position and parent keep their old values until the next Setup overwrites them.
void ChunkRenderObject::Clean() {
  active_ = false;
  name_ = POOLED_NAME;
  mesh_.reset();
}

void ChunkRenderObject::Destroy() {
  mesh_.reset();
  destroyed_ = true;
  active_ = false;
}

void ChunkRenderObject::SetMesh(std::unique_ptr<pl::Mesh> mesh) { mesh_ = std::move(mesh); }

}  // namespace VoxelEngine
