#pragma once
// Value types shared by every layer: float vectors and unit quaternions come from glm.
#define GLM_FORCE_CTOR_INIT  // glm types start zeroed (identity for quat), never uninitialised
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace pl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // stored w, x, y, z; constructed as Quat(w, x, y, z)
using Mat4 = glm::mat4;

inline Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation about z by degrees: the 2D game turns in the xy plane.
inline Quat eulerDegrees(const Vec3& deg) { return Quat(glm::radians(deg)); }
inline Vec3 toEulerDegrees(const Quat& q) { return glm::degrees(glm::eulerAngles(q)); }

// "lerp by dt": value + (target - value) * min(dt, 1).
template <class T>
T lerpByDt(const T& value, const T& target, float dt) {
  const float t = dt < 1.0f ? dt : 1.0f;
  return value + (target - value) * t;
}

// "move by at most r": steps towards target without overshooting it.
inline float moveTowards(float value, float target, float maxStep) {
  const float d = target - value;
  if (d <= maxStep && d >= -maxStep) return target;
  return value + (d > 0 ? maxStep : -maxStep);
}

}  // namespace pl
