#pragma once
// The visible side of one meshed chunk: placed at the chunk's world position, named after it,
// holding the chunk's render mesh. Recycled through Chunk::chunkRenderObjectPool(). Main thread.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "voxel/Vector3i.h"

namespace VoxelEngine {

class VoxelEngineManager;

class ChunkRenderObject {
 public:
  ChunkRenderObject();
  ~ChunkRenderObject();
  ChunkRenderObject(const ChunkRenderObject&) = delete;
  ChunkRenderObject& operator=(const ChunkRenderObject&) = delete;

  // "Chunk (x,y,z)" in plain decimal, no spaces.
  static std::string NameFor(const Vector3i& chunkPos);
  static constexpr const char* POOLED_NAME = "Chunk (Pooled)";

  // Places, names and activates the object for a chunk, under the manager and with its
  // material.
  void Setup(const Vector3i& chunkPos, const pl::Vec3& realPos, VoxelEngineManager& manager);
  // Ready for the pool: inactive, "Chunk (Pooled)", mesh destroyed.
  void Clean();
  // Gone for good: mesh and object destroyed.
  void Destroy();

  // Takes ownership of the mesh; the previous one is destroyed.
  void SetMesh(std::unique_ptr<pl::Mesh> mesh);
  const pl::Mesh* mesh() const { return mesh_.get(); }

  const std::string& name() const { return name_; }
  bool active() const { return active_; }
  bool destroyed() const { return destroyed_; }
  pl::Vec3 position() const { return position_; }
  const VoxelEngineManager* parent() const { return parent_; }

 private:
  std::unique_ptr<pl::Mesh> mesh_;
  std::string name_;
  pl::Vec3 position_{0.0f};
  const VoxelEngineManager* parent_ = nullptr;
  bool active_ = true;
  bool destroyed_ = false;
};

}  // namespace VoxelEngine
