#pragma once
// A render mesh as CPU arrays. Building one needs no GL context: meshers, tools and tests fill it
// headless, and the renderer uploads it lazily when a camera first draws it after a change.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/Frustum.h"
#include "engine/render/RenderState.h"
#include "engine/render/ViewReach.h"

namespace pl {

// The GPU copy of a mesh, kept by the renderer beside the arrays. Copying a mesh never shares it
// (the copy uploads its own on first draw); it is released with the mesh.
class MeshGpuSlot {
 public:
  MeshGpuSlot() = default;
  MeshGpuSlot(const MeshGpuSlot&) {}
  MeshGpuSlot& operator=(const MeshGpuSlot&) { return *this; }
  MeshGpuSlot(MeshGpuSlot&&) noexcept = default;
  MeshGpuSlot& operator=(MeshGpuSlot&&) noexcept = default;
  std::shared_ptr<void> state;
};

// The allocator of the mesh arrays. Growing an array by resize() leaves the new elements
// unwritten, even those of vector types that zero themselves when made without a value: whoever
// grows a mesh array fills it right after, and a mesher writing every element twice would spend
// a fifth of its time on the first write. Everything else (push_back, assign, insert, a count with
// a value) constructs as usual.
template <class T>
class MeshArrayAllocator : public std::allocator<T> {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = MeshArrayAllocator<U>;
  };
  MeshArrayAllocator() noexcept = default;
  template <class U>
  MeshArrayAllocator(const MeshArrayAllocator<U>&) noexcept {}

  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_destructible_v<U>, "only plain values may be left unwritten");
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using MeshArray = std::vector<T, MeshArrayAllocator<T>>;

class Mesh {
 public:
  // A deformation target: per-vertex offsets blended in by a weight from 0 to 100.
  struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaPositions;
    std::vector<Vec3> deltaNormals;  // empty when the target leaves normals alone
  };

  MeshArray<Vec3> positions;
  MeshArray<Vec3> normals;
  MeshArray<Color32> colors;
  MeshArray<Vec2> uvs;
  MeshArray<std::uint32_t> indices;  // triangles, three per face
  std::vector<BlendShape> blendShapes;

  // A run of the index list that cameras may leave out: when their view volume misses its box
  // (an empty box: never), or when their eye is not in front of its plane, for triangles that can
  // be seen only from there: from eye points e (in the mesh's own space) with
  // dot(normal, e) > offset (a zero normal: from anywhere). A run of faces that all look along +x,
  // none nearer the origin than x = 5, drawn with back faces culled, has the normal (1, 0, 0) and
  // the offset 5. The mesh's owner keeps the runs true to the triangles and to the culling of the
  // material they are drawn with (cameras cannot check either); runs are in index order and do
  // not overlap, and indices outside every run are always drawn.
  struct CullRange {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    Vec3 normal{0.0f};
    float offset = 0.0f;
    Bounds bounds;
  };
  std::vector<CullRange> cullRanges;

  // As a scene-data asset: a JSON file (see MeshAsset.cpp for its keys). Throws DataError.
  static constexpr const char* kAssetType = "mesh";
  static std::shared_ptr<Mesh> loadAsset(const std::string& path);

  void clear();
  // Area-weighted vertex normals from the triangles (shared vertices get smooth normals).
  void recalculateNormals();
  std::size_t vertexCount() const { return positions.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }

  // Appends to out the index ranges a camera sees, with its eye at eye.xyz / eye.w (w = 0: an eye
  // infinitely far along eye.xyz, as an orthographic camera's) and its view volume (in the mesh's
  // space; nullptr: the mesh is wholly inside it): every index outside the cull ranges, and the
  // ranges it does not leave out, adjacent ones merged, in index order. Indices past the end of
  // the index list are left out. With a reach, so are the ranges wholly beyond it.
  void rangesSeenFrom(const Vec4& eye, const Frustum* view, std::vector<IndexRange>& out,
                      const ViewReach* reach = nullptr) const;

  // Bumped by every change made through markChanged(); the renderer re-uploads when it differs.
  std::uint64_t version() const { return version_; }
  void markChanged() { ++version_; }

  // Renderer-owned; meshers and tools never touch it.
  MeshGpuSlot& gpuSlot() const { return gpu_; }

  // The box around the positions, in the mesh's own space (empty without positions): cameras
  // draw the mesh only where it meets their view. Worked out on first use after a change, so
  // positions changed without markChanged() keep the old box, as they keep the old upload.
  const Bounds& bounds() const;

 private:
  std::uint64_t version_ = 1;
  mutable MeshGpuSlot gpu_;
  mutable Bounds bounds_;
  mutable std::uint64_t boundsVersion_ = 0;
};

}  // namespace pl
