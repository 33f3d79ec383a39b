/*
 * Gives a meshed chunk its scene object and hands the chunk's meshes to that object's mesh filter.
 * Setup has to come first, since the setters throw without a filter, and each setter groups the
 * faces before the filter gets the mesh. Clean empties the filter but keeps the object for another
 * Setup, while Destroy gives the object up as well, so a later Setup makes a new one.
 */
#include "voxel/render/ChunkRenderObject.h"

#include <stdexcept>
#include <string>

#include "engine/core/Scene.h"
#include "voxel/render/FaceGroups.h"

namespace VoxelEngine {

std::string ChunkRenderObject::NameFor(const Vector3i& p) {
  return "Chunk (" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
}

void ChunkRenderObject::Setup(const Vector3i& chunkPos, const pl::Vec3& realPos, pl::Object& parent) {
  // A recycled object skips this block and keeps its components; when the object is gone, both
  // component references are replaced along with it.
  if (!sceneObject || sceneObject->isDestroyed()) {
    pl::Object* o = parent.scene().createObject(DEFAULT_NAME);
    sceneObject = o;
    meshFilter = o->addComponent<pl::MeshFilter>();
    meshRenderer = o->addComponent<pl::MeshRenderer>();
  }
  pl::Object* o = sceneObject.get();
  o->setParent(&parent, false);
  // Set after the parent: attaching with the local pose kept would otherwise shift the object by
  // the parent's own pose.
  o->setPosition(realPos);
  o->setName(NameFor(chunkPos));
  o->setActive(true);
}

void ChunkRenderObject::Clean() {
  if (pl::Object* o = sceneObject.get()) {
    o->setActive(false);
    o->setName(POOLED_NAME);
  }
  ReleaseMeshes();
}

void ChunkRenderObject::Destroy() {
  // Comes first because ReleaseMeshes reaches the meshes through meshFilter, which is dropped
  // next.
  ReleaseMeshes();
  meshFilter.reset();
  meshRenderer.reset();
  if (pl::Object* o = sceneObject.get()) o->scene().destroy(o);
  sceneObject.reset();
}

void ChunkRenderObject::SetMesh(std::unique_ptr<pl::Mesh> mesh) {
  if (!meshFilter) throw std::logic_error("ChunkRenderObject: SetMesh before Setup");
  // Grouping reorders the mesh in place, so it runs before the filter holds it. A null mesh skips
  // it and leaves the filter without one.
  if (mesh) GroupFacesByDirection(*mesh);
  meshFilter->setMesh(std::shared_ptr<pl::Mesh>(std::move(mesh)));
}

const pl::Mesh* ChunkRenderObject::mesh() const { return meshFilter ? meshFilter->sharedMesh().get() : nullptr; }

namespace {

// Puts a level of detail into the filter: grouped as the mesh is, drawn from distance on; none
// clears the level.
void SetLevel(pl::MeshFilter* filter, const char* caller, std::unique_ptr<pl::Mesh> level, float distance,
              void (pl::MeshFilter::*set)(std::shared_ptr<pl::Mesh>), float pl::MeshFilter::*levelDistance) {
  if (!filter) throw std::logic_error(std::string("ChunkRenderObject: ") + caller + " before Setup");
  if (level) GroupFacesByDirection(*level);
  // Decided before level is moved from on the next line; after that it would test as null and the
  // distance would become 0.
  filter->*levelDistance = level ? distance : 0.0f;
  (filter->*set)(std::shared_ptr<pl::Mesh>(std::move(level)));
}

}  // namespace

void ChunkRenderObject::SetFarMesh(std::unique_ptr<pl::Mesh> farMesh, float distance) {
  SetLevel(meshFilter.get(), "SetFarMesh", std::move(farMesh), distance, &pl::MeshFilter::setFarMesh,
           &pl::MeshFilter::farMeshDistance);
}

const pl::Mesh* ChunkRenderObject::farMesh() const { return meshFilter ? meshFilter->sharedFarMesh().get() : nullptr; }

void ChunkRenderObject::SetMidMesh(std::unique_ptr<pl::Mesh> midMesh, float distance) {
  SetLevel(meshFilter.get(), "SetMidMesh", std::move(midMesh), distance, &pl::MeshFilter::setMidMesh,
           &pl::MeshFilter::midMeshDistance);
}

const pl::Mesh* ChunkRenderObject::midMesh() const { return meshFilter ? meshFilter->sharedMidMesh().get() : nullptr; }

void ChunkRenderObject::ReleaseMeshes() {
  // There is no filter before the first Setup or after Destroy, and so nothing to release.
  if (!meshFilter) return;
  meshFilter->setMesh(nullptr);
  meshFilter->setFarMesh(nullptr);
  meshFilter->farMeshDistance = 0.0f;
  meshFilter->setMidMesh(nullptr);
  meshFilter->midMeshDistance = 0.0f;
}

}  // namespace VoxelEngine
