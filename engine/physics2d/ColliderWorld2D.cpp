/*
 * Keeps colliders in reusable slots and casts rays and line segments against them. An id pairs a
 * slot index with a generation that changes on removal, so an old id does not reach the slot's
 * next owner. World geometry is rebuilt when a shape or transform changes, which lets casts read
 * it as it stands. The public casts normalise their input, castEach() filters slots and runs the
 * exact test, and castFirst() and castAll() rank the hits by one shared rule.
 */
#include "engine/physics2d/ColliderWorld2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pl {
namespace {

// Slab test of the cast's segment against a collider's bounds, widened by the cast tolerance so
// that a ray grazing the bounds still reaches the exact test. `inv` is 1 / direction per axis.
bool reachesBounds(const CastRay2D& ray, const Vec2& inv, const Vec2& lo, const Vec2& hi, float tol) {
  float t0 = 0.0f;
  float t1 = ray.maxDistance + tol;
  // Each axis narrows the stretch of the ray inside the bounds; once the entry lies past the exit,
  // the ray misses.
  for (int axis = 0; axis < 2; ++axis) {
    const float o = ray.origin[axis];
    const float a = lo[axis] - tol;
    const float b = hi[axis] + tol;
    // A ray parallel to this slab never crosses its sides, so only the origin's place counts, and
    // the zero in `inv` is not used.
    if (ray.direction[axis] == 0.0f) {
      if (o < a || o > b) return false;
      continue;
    }
    float ta = (a - o) * inv[axis];
    float tb = (b - o) * inv[axis];
    // A negative direction meets the upper side first, so the two are put in order.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// Float spacing grows with the coordinates, so the tolerance does too: an origin at (1000, 5) gets
// 1000 times the base value.
float tieTolerance(const CastRay2D& ray) {
  return kCastRelativeTolerance * std::max({1.0f, std::fabs(ray.origin.x), std::fabs(ray.origin.y)});
}

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::optional<CastRay2D> makeRay(const Vec2& origin, const Vec2& direction) {
  const float len = glm::length(direction);
  // Written as a negation so that a NaN length is refused as well as zero.
  if (!(len > 0.0f) || !std::isfinite(len) || !finite(origin)) return std::nullopt;
  return CastRay2D{origin, direction / len, std::numeric_limits<float>::infinity()};
}

// The length becomes the cast's limit and the direction a unit vector, so distances are in world
// units: (0, 0) to (3, 4) gives direction (0.6, 0.8) and limit 5. Equal ends give no ray.
std::optional<CastRay2D> makeLine(const Vec2& from, const Vec2& to) {
  const Vec2 d = to - from;
  const float len = glm::length(d);
  if (!(len > 0.0f) || !std::isfinite(len) || !finite(from)) return std::nullopt;
  return CastRay2D{from, d / len, len};
}

}  // namespace

// Within the tolerance distances count as equal; then a solid goes before a trigger, and after
// that the lower slot index. With tolerance 0.01, a solid at 5.005 goes before a trigger at 5.
bool castHitBefore(const CastHit2D& a, const CastHit2D& b, float tolerance) {
  if (a.distance < b.distance - tolerance) return true;
  if (b.distance < a.distance - tolerance) return false;
  if (a.isTrigger != b.isTrigger) return !a.isTrigger;
  return a.collider.index < b.collider.index;
}

ColliderWorld2D::Slot* ColliderWorld2D::find(ColliderId id) {
  if (id.index >= slots_.size()) return nullptr;
  Slot& s = slots_[id.index];
  return s.used && s.generation == id.generation ? &s : nullptr;
}

const ColliderWorld2D::Slot* ColliderWorld2D::find(ColliderId id) const {
  return const_cast<ColliderWorld2D*>(this)->find(id);
}

ColliderId ColliderWorld2D::add(const ColliderDesc2D& desc) {
  std::uint32_t index;
  // The slot freed last is reused first, with the generation remove() already advanced, so the new
  // id differs from the old one.
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.used = true;
  s.desc = desc;
  s.world.rebuild(s.desc.shape, s.desc.transform);
  ++count_;
  return {index, s.generation};
}

bool ColliderWorld2D::remove(ColliderId id) {
  Slot* s = find(id);
  // A second removal stops here; otherwise the slot would enter the free list twice and be given
  // to two colliders.
  if (!s) return false;
  s->used = false;
  // Generation 0 is the null id, so wrap past it.
  if (++s->generation == 0) s->generation = 1;
  freeSlots_.push_back(id.index);
  --count_;
  return true;
}

bool ColliderWorld2D::contains(ColliderId id) const { return find(id) != nullptr; }

// Goes through remove() so that generations advance and ids still held elsewhere stop matching.
// The slots stay for reuse.
void ColliderWorld2D::clear() {
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].used) remove({i, slots_[i].generation});
  }
}

void ColliderWorld2D::setShape(ColliderId id, const Shape2D& shape) {
  if (Slot* s = find(id)) {
    s->desc.shape = shape;
    s->world.rebuild(s->desc.shape, s->desc.transform);
  }
}

void ColliderWorld2D::setTransform(ColliderId id, const Affine2& transform) {
  Slot* s = find(id);
  // An unchanged transform skips the rebuild, so setting it repeatedly costs little; setShape()
  // makes no such comparison.
  if (!s || s->desc.transform == transform) return;
  s->desc.transform = transform;
  s->world.rebuild(s->desc.shape, s->desc.transform);
}

// Needs no rebuild, as do the layer, enabled and user data setters: casts read these from the
// description, not from the world geometry.
void ColliderWorld2D::setTrigger(ColliderId id, bool isTrigger) {
  if (Slot* s = find(id)) s->desc.isTrigger = isTrigger;
}

void ColliderWorld2D::setLayer(ColliderId id, std::uint32_t layer) {
  if (Slot* s = find(id)) s->desc.layer = layer;
}

void ColliderWorld2D::setEnabled(ColliderId id, bool enabled) {
  if (Slot* s = find(id)) s->desc.enabled = enabled;
}

void ColliderWorld2D::setUserData(ColliderId id, std::uint64_t userData) {
  if (Slot* s = find(id)) s->desc.userData = userData;
}

const ColliderDesc2D* ColliderWorld2D::desc(ColliderId id) const {
  const Slot* s = find(id);
  return s ? &s->desc : nullptr;
}

const WorldShape2D* ColliderWorld2D::worldShape(ColliderId id) const {
  const Slot* s = find(id);
  return s ? &s->world : nullptr;
}

template <class Visit>
void ColliderWorld2D::castEach(const CastRay2D& ray, const CastFilter2D& filter, bool useBounds, Visit&& visit) const {
  const float scale = std::max({1.0f, std::fabs(ray.origin.x), std::fabs(ray.origin.y)});
  const Vec2 inv(ray.direction.x != 0.0f ? 1.0f / ray.direction.x : 0.0f,
                 ray.direction.y != 0.0f ? 1.0f / ray.direction.y : 0.0f);
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (!s.used || !s.desc.enabled) continue;
    if (s.desc.isTrigger ? !filter.hitTriggers : !filter.hitSolids) continue;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Layer
    // 3 is selected by mask bit 8.
    if (s.desc.layer >= 32 || !(filter.layerMask & (1u << s.desc.layer))) continue;
    if (useBounds) {
      // Scaled by the larger of the origin's coordinates and the shape's extent, so a large shape
      // cast at from near zero still gets enough slack.
      const float tol = kCastRelativeTolerance * std::max(scale, s.world.extent());
      if (!reachesBounds(ray, inv, s.world.boundsMin(), s.world.boundsMax(), tol)) continue;
    }
    ShapeHit2D h;
    if (!s.world.cast(ray, h)) continue;
    // Hits arrive in slot order, not by distance, so the visitor has to rank them.
    visit(CastHit2D{{i, s.generation}, s.desc.userData, s.desc.isTrigger, h.distance, h.point, h.normal});
  }
}

std::optional<CastHit2D> ColliderWorld2D::castFirst(const CastRay2D& ray, const CastFilter2D& filter,
                                                    bool useBounds) const {
  const float tol = tieTolerance(ray);
  std::optional<CastHit2D> best;
  castEach(ray, filter, useBounds, [&](const CastHit2D& hit) {
    if (!best || castHitBefore(hit, *best, tol)) best = hit;
  });
  return best;
}

std::size_t ColliderWorld2D::castAll(const CastRay2D& ray, std::span<CastHit2D> out, const CastFilter2D& filter) const {
  const float tol = tieTolerance(ray);
  std::size_t n = 0;
  castEach(ray, filter, true, [&](const CastHit2D& hit) {
    // Insertion into the sorted prefix; a hit beyond a full buffer's last one is dropped.
    std::size_t pos = n;
    while (pos > 0 && castHitBefore(hit, out[pos - 1], tol)) --pos;
    // Drops a hit that ranks after a full buffer, and any hit when the buffer is empty, before
    // size() - 1 below could wrap round.
    if (pos >= out.size()) return;
    // With room for two holding distances 3 and 7, a hit at 5 lands at position 1 and the 7 is
    // lost; with space left, later hits move up one.
    const std::size_t last = std::min(n, out.size() - 1);
    for (std::size_t k = last; k > pos; --k) out[k] = out[k - 1];
    out[pos] = hit;
    if (n < out.size()) ++n;
  });
  return n;
}

std::optional<CastHit2D> ColliderWorld2D::rayCast(const Vec2& origin, const Vec2& direction,
                                                  const CastFilter2D& filter) const {
  const auto ray = makeRay(origin, direction);
  return ray ? castFirst(*ray, filter, true) : std::nullopt;
}

std::optional<CastHit2D> ColliderWorld2D::lineCast(const Vec2& from, const Vec2& to, const CastFilter2D& filter) const {
  const auto ray = makeLine(from, to);
  return ray ? castFirst(*ray, filter, true) : std::nullopt;
}

std::size_t ColliderWorld2D::rayCastAll(const Vec2& origin, const Vec2& direction, std::span<CastHit2D> out,
                                        const CastFilter2D& filter) const {
  const auto ray = makeRay(origin, direction);
  // Input that makes no ray counts as no hits, and `out` is left untouched.
  return ray ? castAll(*ray, out, filter) : 0;
}

std::size_t ColliderWorld2D::lineCastAll(const Vec2& from, const Vec2& to, std::span<CastHit2D> out,
                                         const CastFilter2D& filter) const {
  const auto ray = makeLine(from, to);
  return ray ? castAll(*ray, out, filter) : 0;
}

// Runs the exact test on every slot the default filter lets through, with no bounds test first.
std::optional<CastHit2D> ColliderWorld2D::rayCastWithoutBounds(const Vec2& origin, const Vec2& direction) const {
  const auto ray = makeRay(origin, direction);
  return ray ? castFirst(*ray, CastFilter2D{}, false) : std::nullopt;
}

}  // namespace pl
