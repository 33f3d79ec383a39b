#pragma once
// Ray and line casts against the live colliders of a scene: those enabled on active objects,
// placed by their objects' world transforms as they are at the moment of the cast (a collider
// moved earlier in the same frame is hit where it is now).
//
// Hits are ordered as ColliderWorld2D.h describes: nearest first, solid and trigger alike; at
// equal distance a solid before a trigger. A cast starting inside a box, circle or polygon hits
// it at distance 0; edge colliders have no inside. Casts allocate nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/ColliderWorld2D.h"

namespace pl {

class Engine;
class Scene;

// The casts of an engine's current frame, kept while someone watches them (the inspector draws
// them): each cast as a segment (a ray's up to its first hit, else kRayShown units long) and
// whether it hit. At most kMaxCasts a frame; past them `dropped` counts.
struct CastRecord2D {
  Vec2 from, to;
  bool hit = false;
};
struct CastLog2D {
  static constexpr float kRayShown = 100.0f;
  static constexpr std::size_t kMaxCasts = 4096;
  bool enabled = false;
  std::uint64_t frame = 0;  // the frame the casts are of
  std::vector<CastRecord2D> casts;
  std::size_t dropped = 0;
};

struct RaycastHit2D {
  // The collider hit; valid during this frame (keep a Ref<Collider2D> to hold it longer).
  Collider2D* collider = nullptr;
  bool isTrigger = false;
  float distance = 0.0f;  // world units from the origin
  Vec2 point;
  Vec2 normal;
};

class Physics2D {
 public:
  // Ray from origin along direction (any non-zero length), unlimited in length.
  static std::optional<RaycastHit2D> rayCast(const Scene& scene, const Vec2& origin, const Vec2& direction,
                                             const CastFilter2D& filter = {});
  // Segment from `from` to `to`, both ends included.
  static std::optional<RaycastHit2D> lineCast(const Scene& scene, const Vec2& from, const Vec2& to,
                                              const CastFilter2D& filter = {});
  // The nearest out.size() hits, one per collider, in order; colliderOf() names their colliders.
  static std::size_t rayCastAll(const Scene& scene, const Vec2& origin, const Vec2& direction, std::span<CastHit2D> out,
                                const CastFilter2D& filter = {});
  static std::size_t lineCastAll(const Scene& scene, const Vec2& from, const Vec2& to, std::span<CastHit2D> out,
                                 const CastFilter2D& filter = {});
  static Collider2D* colliderOf(const CastHit2D& hit);

  // How many colliders of the scene take part in casts.
  static std::size_t colliderCount(const Scene& scene);
  // The engine's cast log (recording while enabled).
  static CastLog2D& castLog(Engine& engine);

 private:
  friend class Collider2D;
  static void add(Collider2D& collider);
  static void remove(Collider2D& collider);
};

}  // namespace pl
