/*
 * Wraps the engine's 2D ray and line casts and reduces each result to a CastContact.
 */
#include "run/PlayerCasts.h"

#include "engine/physics2d/Physics2D.h"

namespace game {

namespace {
// A hit without a collider counts as none, so a returned contact has a non-null object, which
// PlayerController uses without a test.
std::optional<CastContact> contact(const std::optional<pl::RaycastHit2D>& hit) {
  if (!hit || !hit->collider) return std::nullopt;
  return CastContact{&hit->collider->object(), hit->isTrigger, hit->distance, hit->normal};
}
}  // namespace

std::optional<CastContact> rayCast(const pl::Scene& scene, pl::Vec2 origin, pl::Vec2 direction) {
  return contact(pl::Physics2D::rayCast(scene, origin, direction));
}

std::optional<CastContact> lineCast(const pl::Scene& scene, pl::Vec2 from, pl::Vec2 to) {
  return contact(pl::Physics2D::lineCast(scene, from, to));
}

}  // namespace game
