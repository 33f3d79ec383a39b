/*
 * Keeps keys sorted by time and evaluates by finding the two keys around a time and blending their
 * values and tangents.
 */
#include "engine/core/Curve.h"

#include <algorithm>

namespace pl {

Curve::Curve(std::vector<Key> keys) : keys_(std::move(keys)) {
  // Stable, so keys sharing a time keep their given order; the last of them supplies the value
  // from that time on, which makes a step.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) { return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}); }

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

void Curve::addKey(const Key& key) {
  const auto at =
      std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const Key& k) { return t < k.time; });
  // Goes after keys of equal time, matching the constructor's order.
  keys_.insert(at, key);
}

float Curve::evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN, which no key brackets
  if (time >= keys_.back().time) return keys_.back().value;
  // The two returns above leave a time strictly inside the keys, so hi is neither begin nor end.
  const auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& b = *hi;
  const Key& a = *(hi - 1);
  const float span = b.time - a.time;
  if (span <= 0.0f) return b.value;
  const float s = (time - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  // Hermite basis; tangents are slopes per unit time, so they scale with the span.
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  // easeInOut(0, 0, 2, 10) at 0.5: s = 0.25, h01 = 0.15625, result 1.5625.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace pl
