#pragma once

namespace pl {

// An axis-aligned rectangle; in pixels its origin is the bottom-left corner of the target.
struct FloatRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const FloatRect&, const FloatRect&) = default;
};

}  // namespace pl
