/*
 * Implements the integer vector's rounding, hashing and arithmetic without undefined behaviour.
 * Sums, differences and products are computed on unsigned values and converted back, while
 * division and remainder first reject a zero divisor and then treat -1 separately.
 */
#include "voxel/storage/Vector3i.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace VoxelEngine {

namespace {

// Wrapping arithmetic goes through unsigned values: signed overflow is undefined in C++.
constexpr std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
constexpr std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(float f) {
  if (std::isnan(f)) return 0;
  const float r = std::nearbyint(f);  // default rounding mode: nearest, ties to even
  // The largest int has no exact float, so the upper test uses 2^31 with >=. The lower test is
  // strict because -2^31 itself fits.
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (r < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t Div(std::int32_t a, std::int32_t s) {
  // The smallest int divided by -1 would overflow, so negation is done unsigned and wraps back to
  // the same value.
  if (s == -1) return Wrap(0u - U(a));
  return a / s;
}

std::int32_t Mod(std::int32_t a, std::int32_t s) {
  if (s == -1) return 0;
  return a % s;
}

void CheckDivisor(std::int32_t s) {
  if (s == 0) throw std::domain_error("Vector3i: division by zero");
}

}  // namespace

Vector3i::Vector3i(const pl::Vec3& v) : x(RoundHalfEven(v.x)), y(RoundHalfEven(v.y)), z(RoundHalfEven(v.z)) {}

// Exact only while the sum stays below 2^31; a gap of 65536 on one axis squares to 2^32 and wraps
// to 0.
std::int32_t Vector3i::DistanceSquared(const Vector3i& a, const Vector3i& b) {
  const std::uint32_t dx = U(b.x) - U(a.x);
  const std::uint32_t dy = U(b.y) - U(a.y);
  const std::uint32_t dz = U(b.z) - U(a.z);
  return Wrap(dx * dx + dy * dy + dz * dz);
}

std::int32_t Vector3i::GetHashCode() const {
  return Wrap((U(x) * U(X_PRIME)) ^ (U(y) * U(Y_PRIME)) ^ (U(z) * U(Z_PRIME)));
}

std::string Vector3i::ToString() const {
  return "Vector3i(" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + ")";
}

Vector3i operator+(const Vector3i& a, const Vector3i& b) {
  return {Wrap(U(a.x) + U(b.x)), Wrap(U(a.y) + U(b.y)), Wrap(U(a.z) + U(b.z))};
}

Vector3i operator-(const Vector3i& a, const Vector3i& b) {
  return {Wrap(U(a.x) - U(b.x)), Wrap(U(a.y) - U(b.y)), Wrap(U(a.z) - U(b.z))};
}

Vector3i operator*(const Vector3i& a, std::int32_t s) {
  return {Wrap(U(a.x) * U(s)), Wrap(U(a.y) * U(s)), Wrap(U(a.z) * U(s))};
}

Vector3i operator/(const Vector3i& a, std::int32_t s) {
  CheckDivisor(s);
  return {Div(a.x, s), Div(a.y, s), Div(a.z, s)};
}

Vector3i operator%(const Vector3i& a, std::int32_t s) {
  CheckDivisor(s);
  return {Mod(a.x, s), Mod(a.y, s), Mod(a.z, s)};
}

}  // namespace VoxelEngine
