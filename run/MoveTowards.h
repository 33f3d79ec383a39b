#pragma once
#include "engine/core/Math.h"

namespace game {

// A step along the straight line to the target, of at most maxStep, never overshooting.
inline pl::Vec2 moveTowards(pl::Vec2 value, pl::Vec2 target, float maxStep) {
  const pl::Vec2 gap = target - value;
  const float len = glm::length(gap);
  return len <= maxStep ? target : value + gap * (maxStep / len);
}

}  // namespace game
