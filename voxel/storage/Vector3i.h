#pragma once
// Integer 3-vector: chunk positions, voxel positions inside a chunk, and the key of the chunk map
// and the load queue. All arithmetic is 32-bit two's complement and wraps on overflow.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace VoxelEngine {

class Vector3i {
 public:
  static constexpr std::int32_t X_PRIME = 1619;
  static constexpr std::int32_t Y_PRIME = 31337;
  static constexpr std::int32_t Z_PRIME = 6971;

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  constexpr Vector3i() = default;
  constexpr Vector3i(std::int32_t x_, std::int32_t y_, std::int32_t z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3i(std::int32_t x_, std::int32_t y_) : x(x_), y(y_), z(0) {}
  // Rounds each component to the nearest integer, halves to the even neighbour. NaN becomes 0 and
  // values beyond the int range saturate, so no input is undefined behaviour.
  explicit Vector3i(const pl::Vec3& v);

  static const Vector3i zero;
  static const Vector3i one;
  static const Vector3i forward;
  static const Vector3i back;
  static const Vector3i up;
  static const Vector3i down;
  static const Vector3i left;
  static const Vector3i right;
  // Same order as the mesher's face directions.
  static const std::array<Vector3i, 6> directions;

  pl::Vec3 ToVector3() const { return pl::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)); }
  explicit operator pl::Vec3() const { return ToVector3(); }

  static std::int32_t DistanceSquared(const Vector3i& a, const Vector3i& b);
  std::int32_t DistanceSquared(const Vector3i& v) const { return DistanceSquared(*this, v); }

  std::int32_t GetHashCode() const;
  bool Equals(const Vector3i& o) const { return *this == o; }
  // "Vector3i(x y z)" in plain decimal.
  std::string ToString() const;

  friend constexpr bool operator==(const Vector3i& a, const Vector3i& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const Vector3i& a, const Vector3i& b) { return !(a == b); }
  friend constexpr bool operator>=(const Vector3i& a, std::int32_t s) { return a.x >= s && a.y >= s && a.z >= s; }
  friend constexpr bool operator<=(const Vector3i& a, std::int32_t s) { return a.x <= s && a.y <= s && a.z <= s; }

  friend Vector3i operator+(const Vector3i& a, const Vector3i& b);
  friend Vector3i operator-(const Vector3i& a, const Vector3i& b);
  friend Vector3i operator*(const Vector3i& a, std::int32_t s);
  // Division truncates toward zero and the remainder takes the dividend's sign. INT_MIN / -1
  // wraps to INT_MIN (remainder 0); a zero divisor throws std::domain_error.
  friend Vector3i operator/(const Vector3i& a, std::int32_t s);
  friend Vector3i operator%(const Vector3i& a, std::int32_t s);
  friend pl::Vec3 operator*(const Vector3i& a, const pl::Vec3& v) {
    return pl::Vec3(static_cast<float>(a.x) * v.x, static_cast<float>(a.y) * v.y, static_cast<float>(a.z) * v.z);
  }
};

inline constexpr Vector3i Vector3i::zero{0, 0, 0};
inline constexpr Vector3i Vector3i::one{1, 1, 1};
inline constexpr Vector3i Vector3i::forward{0, 0, 1};
inline constexpr Vector3i Vector3i::back{0, 0, -1};
inline constexpr Vector3i Vector3i::up{0, 1, 0};
inline constexpr Vector3i Vector3i::down{0, -1, 0};
inline constexpr Vector3i Vector3i::left{-1, 0, 0};
inline constexpr Vector3i Vector3i::right{1, 0, 0};
inline constexpr std::array<Vector3i, 6> Vector3i::directions{Vector3i{-1, 0, 0}, Vector3i{1, 0, 0},
                                                              Vector3i{0, -1, 0}, Vector3i{0, 1, 0},
                                                              Vector3i{0, 0, -1}, Vector3i{0, 0, 1}};

}  // namespace VoxelEngine

template <>
struct std::hash<VoxelEngine::Vector3i> {
  std::size_t operator()(const VoxelEngine::Vector3i& v) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(v.GetHashCode()));
  }
};
