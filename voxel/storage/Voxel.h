#pragma once
// One density sample in one byte: density -8..+8 maps linearly onto 0..255, and a voxel is solid
// when its density is positive, that is when the byte is 128 or more.
#include <algorithm>
#include <cstdint>

namespace VoxelEngine {

class Voxel {
 public:
  static constexpr float DENSITY_BYTE_LIMIT = 8.0f;
  static constexpr float DENSITY_BYTE_CONVERT = 15.9375f;                // 255 / 16
  static constexpr float DENSITY_BYTE_CONVERT_INV = 0.062745101749897f;  // 16 / 255

  std::uint8_t _densityByte = 0;

  constexpr Voxel() = default;
  explicit constexpr Voxel(float density) : _densityByte(Quantise(density)) {}

  static constexpr Voxel FromByte(std::uint8_t b) {
    Voxel v;
    v._densityByte = b;
    return v;
  }

  static const Voxel Solid;  // Voxel(1.0), byte 143
  static const Voxel Empty;  // Voxel(-1.0), byte 111

  constexpr float density() const { return (static_cast<float>(_densityByte) - 127.5f) * DENSITY_BYTE_CONVERT_INV; }
  constexpr void density(float d) { _densityByte = Quantise(d); }

  constexpr bool IsSolid() const { return _densityByte >= 128; }

  friend constexpr bool operator==(const Voxel& a, const Voxel& b) { return a._densityByte == b._densityByte; }
  friend constexpr bool operator!=(const Voxel& a, const Voxel& b) { return !(a == b); }

 private:
  // max first, so NaN (which compares false) ends at -8 rather than in an undefined conversion.
  static constexpr std::uint8_t Quantise(float d) {
    d = std::max(-DENSITY_BYTE_LIMIT, d);
    d = std::min(DENSITY_BYTE_LIMIT, d);
    const float scaled = d * DENSITY_BYTE_CONVERT + 127.5f;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(scaled) & 0xff);
  }
};

inline constexpr Voxel Voxel::Solid{1.0f};
inline constexpr Voxel Voxel::Empty{-1.0f};

}  // namespace VoxelEngine
