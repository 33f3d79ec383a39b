#pragma once
// A set of 2D colliders and the ray and line casts against them.
//
// Result order. A cast reports the first collider its ray reaches, solid or trigger alike, by
// distance from the origin. At equal distance (within the cast tolerance) a solid collider comes
// before a trigger, then the collider added first: a wall that shares an edge with a checkpoint,
// or a cast starting inside both, reports the wall, so touching a wall is never hidden by a
// trigger laid over it. Callers that need both kinds on one segment use the *All casts (one hit
// per collider, nearest first) or a filter with only triggers or only solids.
//
// Casts starting inside. A cast whose origin lies inside a polygon, box or circle, or on any
// edge, hits that collider at distance 0 (the origin as the point; see WorldShape2D::cast for
// the normal). Edge chains have no inside: a cast starting between the edges of a chain sees the
// chain only where its ray meets an edge. A checkpoint made as a filled trigger is therefore
// reported on every frame in which a cast starts inside it, not just on the frame it is entered.
//
// Nothing here allocates during a cast. Every cast tests each enabled collider's bounds and then
// its edges; with a few hundred edges that is a few microseconds at most (bench/physics2d), so
// there is no broad phase.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/physics2d/Shape2D.h"

namespace pl {

// Names one collider of a ColliderWorld2D; a removed collider's id stays invalid even after its
// slot is reused. A default id (generation 0) names nothing.
struct ColliderId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const ColliderId&, const ColliderId&) = default;
};

struct ColliderDesc2D {
  Shape2D shape;
  Affine2 transform;
  bool isTrigger = false;
  std::uint32_t layer = 0;     // 0 to 31; casts select layers by mask
  std::uint64_t userData = 0;  // returned with each hit (the host keeps its component id here)
  bool enabled = true;
};

struct CastFilter2D {
  std::uint32_t layerMask = 0xFFFFFFFFu;
  bool hitTriggers = true;
  bool hitSolids = true;
};

struct CastHit2D {
  ColliderId collider;
  std::uint64_t userData = 0;
  bool isTrigger = false;
  float distance = 0.0f;  // world units from the cast's origin along its direction
  Vec2 point;
  Vec2 normal;
};

class ColliderWorld2D {
 public:
  ColliderId add(const ColliderDesc2D& desc);
  // False when the id was already removed.
  bool remove(ColliderId id);
  bool contains(ColliderId id) const;
  std::size_t size() const { return count_; }
  void clear();

  // Setters ignore ids that are not in the world. Placing a collider where it already is does
  // no work, so a caller may sync every collider before each cast.
  void setShape(ColliderId id, const Shape2D& shape);
  void setTransform(ColliderId id, const Affine2& transform);
  void setTrigger(ColliderId id, bool isTrigger);
  void setLayer(ColliderId id, std::uint32_t layer);
  void setEnabled(ColliderId id, bool enabled);
  void setUserData(ColliderId id, std::uint64_t userData);
  const ColliderDesc2D* desc(ColliderId id) const;
  const WorldShape2D* worldShape(ColliderId id) const;

  // Ray from origin along direction (any length but zero), unlimited in length. Nothing for a
  // zero direction or a coordinate that is not a finite number.
  std::optional<CastHit2D> rayCast(const Vec2& origin, const Vec2& direction, const CastFilter2D& filter = {}) const;
  // Segment from `from` to `to`, both ends included; the distance is measured from `from`.
  // Nothing when from == to.
  std::optional<CastHit2D> lineCast(const Vec2& from, const Vec2& to, const CastFilter2D& filter = {}) const;

  // The nearest out.size() hits, one per collider, in the order above; returns how many were
  // written.
  std::size_t rayCastAll(const Vec2& origin, const Vec2& direction, std::span<CastHit2D> out,
                         const CastFilter2D& filter = {}) const;
  std::size_t lineCastAll(const Vec2& from, const Vec2& to, std::span<CastHit2D> out,
                          const CastFilter2D& filter = {}) const;

  // Ray-cast with each collider's bounds test switched off: only for measuring what the bounds
  // save (bench/physics2d).
  std::optional<CastHit2D> rayCastWithoutBounds(const Vec2& origin, const Vec2& direction) const;

 private:
  struct Slot {
    ColliderDesc2D desc;
    WorldShape2D world;
    std::uint32_t generation = 1;
    bool used = false;
  };

  Slot* find(ColliderId id);
  const Slot* find(ColliderId id) const;
  template <class Visit>
  void castEach(const CastRay2D& ray, const CastFilter2D& filter, bool useBounds, Visit&& visit) const;
  std::optional<CastHit2D> castFirst(const CastRay2D& ray, const CastFilter2D& filter, bool useBounds) const;
  std::size_t castAll(const CastRay2D& ray, std::span<CastHit2D> out, const CastFilter2D& filter) const;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::size_t count_ = 0;
};

// True when a comes before b in a cast's result order (both from the same cast).
bool castHitBefore(const CastHit2D& a, const CastHit2D& b, float tolerance);

}  // namespace pl
