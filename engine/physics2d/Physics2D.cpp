/*
 * Links collider components to the per-scene cast worlds and answers ray and line casts against
 * them. Enabling a collider registers it in its scene's world, and disabling, destroying or
 * deleting it takes it out again. Nothing is pushed when a collider moves or its fields change:
 * each cast first pulls the current transforms and fields into the world, then casts there, then
 * notes the result in the engine's log. Hits carry the component's address as user data, which is
 * how they are turned back into components. Each component's shape builder and its difference test
 * must agree exactly, since the test decides whether a cast rebuilds the shape.
 */
#include "engine/physics2d/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace pl {
namespace {

// The cast world of one scene, kept while the scene has colliders taking part in casts.
struct SceneColliders {
  ColliderWorld2D world;
  // Not owned; each pointer is dropped in Physics2D::remove, which the collider's destructor also
  // calls.
  std::vector<Collider2D*> colliders;
  // Reused for each rebuild so its vectors keep their capacity between casts.
  Shape2D scratch;
};

// The cast worlds of an engine's scenes, keyed by scene: the core knows nothing of physics, and
// a scene only ever reaches here through its registered colliders, which leave before their scene
// goes away (and with the last of them its entry). Destroyed with the engine, after its scenes.
struct CastContext {
  std::unordered_map<const Scene*, std::unique_ptr<SceneColliders>> worlds;
};

CastContext* findContext(const Scene& scene) { return scene.engine().modules().find<CastContext>(); }

SceneColliders* find(const Scene& scene) {
  CastContext* cc = findContext(scene);
  if (!cc) return nullptr;
  const auto it = cc->worlds.find(&scene);
  return it == cc->worlds.end() ? nullptr : it->second.get();
}

// Brings the cast world in line with the objects' current transforms and the colliders' fields.
// Unchanged colliders cost a world-matrix product and a comparison; changed shapes are rebuilt.
SceneColliders* synced(const Scene& scene) {
  SceneColliders* sc = find(scene);
  if (!sc) return nullptr;
  // The id is still in the world for each listed collider, because add and remove change the list
  // and the world together; that is why desc(id) is dereferenced unchecked.
  for (Collider2D* c : sc->colliders) {
    const ColliderId id = c->colliderId();
    sc->world.setTransform(id, c->worldFrame());
    if (c->shapeDiffers(sc->world.desc(id)->shape)) {
      c->buildShape(sc->scratch);
      sc->world.setShape(id, sc->scratch);
    }
    sc->world.setTrigger(id, c->isTrigger);
    // Out of range (set from code) means no layer a mask can select.
    sc->world.setLayer(id, static_cast<std::uint32_t>(c->layer.index));
  }
  return sc;
}

// Notes a cast in the engine's log while it records; `to` is where the cast ended (its hit, or
// its far end).
void record(const Scene& scene, const Vec2& from, const Vec2& to, bool hit) {
  CastLog2D* log = scene.engine().modules().find<CastLog2D>();
  if (!log || !log->enabled || scene.isTemplateStore()) return;
  const std::uint64_t frame = scene.engine().time().frame;
  // The log is reset by the first cast of a new frame, not at the frame's start, so after a frame
  // without casts it still holds the older ones; its frame field tells which.
  if (log->frame != frame) {
    log->frame = frame;
    log->casts.clear();
    log->dropped = 0;
  }
  if (log->casts.size() < CastLog2D::kMaxCasts) log->casts.push_back({from, to, hit});
  else ++log->dropped;
}

// Without a hit the drawn length is fixed whatever the direction's length: direction (3, 4) has
// length 5, is scaled by 100 / 5 = 20, and ends at origin + (60, 80). A zero direction ends at the
// origin, avoiding a division by zero.
Vec2 rayEnd(const Vec2& origin, const Vec2& direction, const CastHit2D* hit) {
  if (hit) return hit->point;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  return length > 0 ? origin + direction * (CastLog2D::kRayShown / length) : origin;
}

RaycastHit2D toHit(const CastHit2D& h) {
  return {Physics2D::colliderOf(h), h.isTrigger, h.distance, h.point, h.normal};
}

}  // namespace

// Reverses the cast made in add, so it only suits hits from worlds filled there. The pointer is
// not checked against the live colliders.
Collider2D* Physics2D::colliderOf(const CastHit2D& hit) {
  return reinterpret_cast<Collider2D*>(static_cast<std::uintptr_t>(hit.userData));
}

std::optional<RaycastHit2D> Physics2D::rayCast(const Scene& scene, const Vec2& origin, const Vec2& direction,
                                               const CastFilter2D& filter) {
  SceneColliders* sc = synced(scene);
  if (!sc) {
    // A scene without colliders still logs its casts, as misses.
    record(scene, origin, rayEnd(origin, direction, nullptr), false);
    return std::nullopt;
  }
  const auto h = sc->world.rayCast(origin, direction, filter);
  record(scene, origin, rayEnd(origin, direction, h ? &*h : nullptr), h.has_value());
  return h ? std::optional<RaycastHit2D>(toHit(*h)) : std::nullopt;
}

std::optional<RaycastHit2D> Physics2D::lineCast(const Scene& scene, const Vec2& from, const Vec2& to,
                                                const CastFilter2D& filter) {
  SceneColliders* sc = synced(scene);
  if (!sc) {
    record(scene, from, to, false);
    return std::nullopt;
  }
  const auto h = sc->world.lineCast(from, to, filter);
  record(scene, from, h ? h->point : to, h.has_value());
  return h ? std::optional<RaycastHit2D>(toHit(*h)) : std::nullopt;
}

std::size_t Physics2D::rayCastAll(const Scene& scene, const Vec2& origin, const Vec2& direction,
                                  std::span<CastHit2D> out, const CastFilter2D& filter) {
  SceneColliders* sc = synced(scene);
  const std::size_t n = sc ? sc->world.rayCastAll(origin, direction, out, filter) : 0;
  // Only the nearest hit, out[0], sets the logged end, even when more were written; it is read
  // only when n is above zero.
  record(scene, origin, rayEnd(origin, direction, n ? &out[0] : nullptr), n > 0);
  return n;
}

std::size_t Physics2D::lineCastAll(const Scene& scene, const Vec2& from, const Vec2& to, std::span<CastHit2D> out,
                                   const CastFilter2D& filter) {
  SceneColliders* sc = synced(scene);
  const std::size_t n = sc ? sc->world.lineCastAll(from, to, out, filter) : 0;
  record(scene, from, n ? out[0].point : to, n > 0);
  return n;
}

std::size_t Physics2D::colliderCount(const Scene& scene) {
  // Needs no sync, since moving or reshaping a collider does not change the count.
  const SceneColliders* sc = find(scene);
  return sc ? sc->colliders.size() : 0;
}

CastLog2D& Physics2D::castLog(Engine& engine) { return engine.modules().get<CastLog2D>(); }

void Physics2D::add(Collider2D& c) {
  // Makes a repeated add harmless; a second entry would leave the first id with no owner to remove
  // it.
  if (c.registeredIn_) return;
  Scene& scene = c.scene();
  auto& slot = scene.engine().modules().get<CastContext>().worlds[&scene];
  if (!slot) slot = std::make_unique<SceneColliders>();
  ColliderDesc2D desc;
  c.buildShape(desc.shape);
  desc.transform = c.worldFrame();
  desc.isTrigger = c.isTrigger;
  desc.layer = static_cast<std::uint32_t>(c.layer.index);
  // The address serves as identity, so a collider must stay where it is in memory while
  // registered.
  desc.userData = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&c));
  c.id_ = slot->world.add(desc);
  c.registeredIn_ = &scene;
  slot->colliders.push_back(&c);
}

void Physics2D::remove(Collider2D& c) {
  // Disable, destroy and the destructor may all call this for one collider; only the first finds
  // it registered.
  if (!c.registeredIn_) return;
  // Uses the scene remembered at registration, which must still be alive here because its engine
  // is asked for the context.
  if (CastContext* cc = findContext(*c.registeredIn_)) {
    auto& map = cc->worlds;
    const auto it = map.find(c.registeredIn_);
    if (it != map.end()) {
      SceneColliders& sc = *it->second;
      sc.world.remove(c.id_);
      sc.colliders.erase(std::remove(sc.colliders.begin(), sc.colliders.end(), &c), sc.colliders.end());
      // The map is keyed by address, so a leftover entry could be taken for a later scene at the
      // same address. sc dangles after this.
      if (sc.colliders.empty()) map.erase(it);
    }
  }
  c.registeredIn_ = nullptr;
  c.id_ = {};
}

// [SECTION] Collider components

Affine2 Collider2D::worldFrame() const { return Affine2::fromMatrix(object().localToWorld()); }

Collider2D::~Collider2D() { Physics2D::remove(*this); }
void Collider2D::onEnable() { Physics2D::add(*this); }
void Collider2D::onDisable() { Physics2D::remove(*this); }
void Collider2D::onDestroy() { Physics2D::remove(*this); }

namespace {

// Whether `built` holds exactly `paths` (each moved by offset) as consecutive loops.
template <class Paths>
bool samePoints(const Shape2D& built, const Paths& paths, const Vec2& offset) {
  std::size_t total = 0;
  for (const auto* p : paths) total += p->size();
  // Checking the total first keeps the k index below within built.points. Paths of 4 and 3 points
  // need 7 points and loop starts 0 and 4.
  if (built.points.size() != total || built.loopStarts.size() != paths.size()) return false;
  std::size_t k = 0;
  for (std::size_t l = 0; l < paths.size(); ++l) {
    if (built.loopStarts[l] != k) return false;
    for (const Vec2& p : *paths[l])
      if (built.points[k++] != p + offset) return false;
  }
  return true;
}

}  // namespace

void BoxCollider2D::buildShape(Shape2D& out) const {
  out.kind = Shape2DKind::Box;
  out.points.clear();
  out.loopStarts.clear();
  // A negative size counts as its magnitude, (-2, 3) as (2, 3). shapeDiffers applies the same abs;
  // otherwise such a box would be rebuilt on every cast.
  out.size = glm::abs(size);
  out.offset = offset;
}

bool BoxCollider2D::shapeDiffers(const Shape2D& b) const {
  return b.kind != Shape2DKind::Box || b.size != glm::abs(size) || b.offset != offset;
}

void CircleCollider2D::buildShape(Shape2D& out) const {
  out.kind = Shape2DKind::Circle;
  out.points.clear();
  out.loopStarts.clear();
  out.radius = std::fabs(radius);
  out.offset = offset;
}

bool CircleCollider2D::shapeDiffers(const Shape2D& b) const {
  return b.kind != Shape2DKind::Circle || b.radius != std::fabs(radius) || b.offset != offset;
}

void PolygonCollider2D::buildShape(Shape2D& out) const {
  out.kind = Shape2DKind::Polygon;
  out.points.clear();
  out.loopStarts.clear();
  out.loopStarts.push_back(0);
  // The offset is baked into the points, unlike boxes and circles, which pass it on in out.offset.
  // samePoints adds it the same way, so unchanged points compare equal.
  for (const Vec2& p : points) out.points.push_back(p + offset);
  for (const auto& hole : holes) {
    out.loopStarts.push_back(static_cast<std::uint32_t>(out.points.size()));
    for (const Vec2& p : hole) out.points.push_back(p + offset);
  }
}

bool PolygonCollider2D::shapeDiffers(const Shape2D& b) const {
  if (b.kind != Shape2DKind::Polygon || b.loopStarts.size() != holes.size() + 1) return true;
  // Small fixed list of loops to compare without allocating; more holes than this just rebuild.
  constexpr std::size_t kMaxLoops = 16;
  // The outline takes one entry, so up to 15 holes are compared; with 16 or more the shape is
  // rebuilt on every cast.
  if (holes.size() + 1 > kMaxLoops) return true;
  const PointList2D<3>* loops[kMaxLoops];
  loops[0] = &points;
  for (std::size_t i = 0; i < holes.size(); ++i) loops[i + 1] = &holes[i];
  return !samePoints(b, std::span<const PointList2D<3>* const>(loops, holes.size() + 1), offset);
}

void EdgeCollider2D::buildShape(Shape2D& out) const {
  out.kind = Shape2DKind::EdgeChain;
  out.points.clear();
  out.loopStarts.clear();
  // WorldShape2D does not read loop starts for a chain, but samePoints expects one per path, so
  // leaving this out would make each comparison fail.
  out.loopStarts.push_back(0);
  for (const Vec2& p : points) out.points.push_back(p + offset);
  out.closed = closed;
}

bool EdgeCollider2D::shapeDiffers(const Shape2D& b) const {
  if (b.kind != Shape2DKind::EdgeChain || b.closed != closed) return true;
  const PointList2D<2>* loops[1] = {&points};
  return !samePoints(b, std::span<const PointList2D<2>* const>(loops, 1), offset);
}

void registerPhysics2DComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/physics2d");
  r.add<BoxCollider2D>();
  r.add<CircleCollider2D>();
  r.add<PolygonCollider2D>();
  r.add<EdgeCollider2D>();
}

}  // namespace pl
