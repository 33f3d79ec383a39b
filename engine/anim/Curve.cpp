/*
 * Builds keyframe curves and samples them at a given time. The constructor and addKey both keep
 * keys_ sorted by time, which evaluate needs because it finds the segment with a binary search.
 * linear and easeInOut differ just in their tangents; the same Hermite sum then gives a line or an
 * ease.
 */
#include "engine/anim/Curve.h"

#include <algorithm>
#include <cmath>

namespace pl {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  const float dt = t1 - t0;
  // Equal times give slope 0 instead of a division by zero, which would leave infinite or NaN
  // tangents.
  const float slope = dt != 0.0f ? (v1 - v0) / dt : 0.0f;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) {
  return Curve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

Curve Curve::constant(float value) { return Curve({{0.0f, value, 0.0f, 0.0f}}); }

void Curve::addKey(const Keyframe& key) {
  // Lands after keys of the same time, so the newest one holds at a jump.
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float t, const Keyframe& k) { return t < k.time; });
  keys_.insert(at, key);
}

float Curve::evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // The negated test also sends a NaN time to the first value.
  if (!(time >= keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;

  // First key after `time`; the one before it starts the segment (never a zero-length one).
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k0 = *(next - 1);
  const Keyframe& k1 = *next;
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

  const float dt = k1.time - k0.time;
  const float s = (time - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // At s = 0.5 the four weights are 0.5, 0.125, 0.5 and -0.125. Slopes are per second, hence the
  // factor dt.
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace pl
