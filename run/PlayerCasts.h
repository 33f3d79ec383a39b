#pragma once
// The player's 2D casts: the contact probes and the tutorial ray, kept apart from the controller's
// run logic.
#include <optional>

#include "engine/core/Math.h"

namespace pl {
class Object;
class Scene;
}  // namespace pl

namespace game {

struct CastContact {
  pl::Object* object = nullptr;  // the object of the collider hit
  bool isTrigger = false;
  float distance = 0.0f;
  pl::Vec2 normal{0.0f};
};

std::optional<CastContact> rayCast(const pl::Scene& scene, pl::Vec2 origin, pl::Vec2 direction);
std::optional<CastContact> lineCast(const pl::Scene& scene, pl::Vec2 from, pl::Vec2 to);

}  // namespace game
