#pragma once
// Easing curves: a value over time through keyframes with in and out tangents.
//
// Between two keys the value follows the cubic Hermite spline set by the keys' values and by the
// first key's out tangent and the second key's in tangent (slopes in value per second). Before
// the first key the curve holds the first value and after the last key the last value. A key
// with an infinite tangent on the side facing the next key holds its value up to that key (a
// step). Several keys at one time make a jump: at that time the last of them holds.
#include <vector>

namespace pl {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class Curve {
 public:
  Curve() = default;
  // Keys are kept sorted by time; keys with equal times keep their given order.
  explicit Curve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1), both tangents the line's slope.
  static Curve linear(float t0, float v0, float t1, float v1);
  // From (t0, v0) to (t1, v1) starting and ending with slope 0: 3s^2 - 2s^3 in between.
  static Curve easeInOut(float t0, float v0, float t1, float v1);
  static Curve constant(float value);

  // 0 for a curve without keys.
  float evaluate(float time) const;

  void addKey(const Keyframe& key);
  const std::vector<Keyframe>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }
  // Time of the first and the last key (0 without keys).
  float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

  friend bool operator==(const Curve&, const Curve&) = default;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace pl
