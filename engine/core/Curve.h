#pragma once
// Easing curves: keyframes with in and out tangents, cubic Hermite between keys, constant
// before the first key and after the last; written as docs/FORMATS.md describes.
#include <vector>

namespace pl {

class Curve {
 public:
  struct Key {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };

  Curve() = default;
  explicit Curve(std::vector<Key> keys);

  static Curve linear(float t0, float v0, float t1, float v1);
  static Curve easeInOut(float t0, float v0, float t1, float v1);
  static Curve constant(float value);

  float evaluate(float time) const;  // 0 for a curve without keys
  const std::vector<Key>& keys() const { return keys_; }
  void addKey(const Key& key);
  bool empty() const { return keys_.empty(); }
  friend bool operator==(const Curve&, const Curve&) = default;

 private:
  std::vector<Key> keys_;  // sorted by time
};

}  // namespace pl
