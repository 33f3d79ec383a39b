#pragma once
// Trilinear upsampling of a coarse noise lattice onto the 32 x 32 x 32 cells of a terrain
// chunk, quantised to density bytes. It lives beside the batch noise because it shares its SIMD
// dispatch; its results are those of the plain formula, operation for operation:
//   for cell (x, y, z), t = (c + 0.5) / 2^s on each axis, interpolated along x, then y, then z
//   from the 8 lattice values around it; then byte = trunc(min(8, max(-8, d)) * 15.9375 + 127.5).
#include <cstdint>

namespace pl::noise {

// lattice: (n = (32 >> s) + 1)^3 values, x slowest, z fastest; s from 0 to 5. out: 32768 bytes
// in the order x * 1024 + y * 32 + z. anySolid / allSolid tell whether any byte, and every
// byte, is 128 or more.
void UpsampleLatticeToBytes(const float* lattice, std::int32_t s, std::uint8_t* out, bool& anySolid, bool& allSolid);

}  // namespace pl::noise
