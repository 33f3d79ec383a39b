#pragma once
// The visible side of one meshed chunk: a scene object at the chunk's world position, child of
// the streaming manager's object, named after the chunk, with a mesh holder and a mesh renderer
// that draws the chunk's mesh with the terrain material. Recycled through
// Chunk::chunkRenderObjectPool(). Main thread only.
//
// Life: set up (active, named after its chunk, holding a mesh) -> cleaned (inactive,
// "Chunk (Pooled)", no mesh, in the pool, still under the manager's object) -> set up again for
// another chunk; or destroyed when the pool is full. The mesh and its far and middle levels belong
// to the render object: they are freed (with their GPU copies) when the object is cleaned or destroyed. The host has no
// static flag for objects that never move; nothing moves these after Setup.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "voxel/storage/Vector3i.h"

namespace VoxelEngine {

class ChunkRenderObject {
 public:
  static constexpr const char* DEFAULT_NAME = "Chunk";
  static constexpr const char* POOLED_NAME = "Chunk (Pooled)";

  // The pool makes render objects without arguments, so the scene object is made by the first
  // Setup, in the manager's scene (and again if that scene has since been unloaded).
  ChunkRenderObject() = default;
  ChunkRenderObject(const ChunkRenderObject&) = delete;
  ChunkRenderObject& operator=(const ChunkRenderObject&) = delete;

  // "Chunk (x,y,z)" in plain decimal, no spaces.
  static std::string NameFor(const Vector3i& chunkPos);

  // Makes the object a child of parentTransform (keeping its own pose), places it at realPos in
  // the world, names it after the chunk and activates it. The scene object is made here the
  // first time, in the parent's scene, and again if the scene it was made in has been freed
  // since (pooled render objects outlive scenes).
  void Setup(const Vector3i& chunkPos, const pl::Vec3& realPos, pl::Object& parentTransform);
  // Ready for the pool: inactive, "Chunk (Pooled)", mesh released; the parent stays.
  void Clean();
  // Gone for good: mesh released, scene object destroyed (at the end of the frame).
  void Destroy();

  // The render mesh now belongs to this object; the previous one is released. Its faces are
  // grouped by direction first (FaceGroups.h), so cameras send only those that can face them.
  void SetMesh(std::unique_ptr<pl::Mesh> mesh);
  const pl::Mesh* mesh() const;
  // The chunk's far mesh (FarMesh.h), drawn instead of the mesh by cameras at least distance
  // from the chunk's box; none: the mesh is drawn from everywhere. Its faces are grouped too.
  void SetFarMesh(std::unique_ptr<pl::Mesh> farMesh, float distance);
  const pl::Mesh* farMesh() const;
  // The same for the middle level (MergedFaces.h), drawn from its distance on until the far mesh
  // takes over. Its faces are grouped too.
  void SetMidMesh(std::unique_ptr<pl::Mesh> midMesh, float distance);
  const pl::Mesh* midMesh() const;

  pl::Ref<pl::Object> sceneObject;
  pl::Ref<pl::MeshFilter> meshFilter;
  pl::Ref<pl::MeshRenderer> meshRenderer;
  // No collider: collision meshes are never made (Chunk::GENERATE_COLLIDERS).

 private:
  void ReleaseMeshes();
};

}  // namespace VoxelEngine
