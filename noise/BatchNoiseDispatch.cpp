// The batch noise kernels, compiled once per SIMD target, and Highway's dispatch between them.
// This is the only file that knows about dispatch: the web build gets one static target
// (WebAssembly SIMD128, -msimd128) with no run-time choice and no need of libhwy.
//
// Every operation mirrors detail::SingleNoise / detail::FractalNoise in the same order, without
// fused multiply-add, so each lane equals the scalar value for its point.
#include <cstddef>
#include <cstdint>

#include "noise/BatchNoise.h"
#include "noise/LatticeUpsample.h"

#if defined(__EMSCRIPTEN__) && !defined(HWY_COMPILE_ONLY_STATIC)
#define HWY_COMPILE_ONLY_STATIC 1
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "noise/BatchNoiseDispatch.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace pl::noise::detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VU = hn::Vec<DU>;

// seedXY already holds seed ^ xp ^ yp; XOR is associative, so this is Hash(seed, xp, yp, zp).
HWY_INLINE VU HashV(VU seedXY, VU zp) {
  const DU du;
  VU h = hn::Xor(seedXY, zp);
  h = hn::Mul(h, hn::Set(du, HASH_MUL));
  return hn::Xor(h, hn::ShiftRight<15>(h));
}

HWY_INLINE VF GradCoordV(VU hash, VF x, VF y, VF z) {
  const DF df;
  const DI di;
  const DU du;
  // Bit 1 only flips the sign of v, so with it cleared the scalar's cases fold together:
  // h < 4 becomes h13 < 2, and h of 12 or 14 becomes h13 == 12.
  const auto h13 = hn::BitCast(di, hn::And(hash, hn::Set(du, 13u)));
  const VF u = hn::IfThenElse(hn::RebindMask(df, hn::Lt(h13, hn::Set(di, 8))), x, y);
  VF v = hn::IfThenElse(hn::RebindMask(df, hn::Eq(h13, hn::Set(di, 12))), x, z);
  v = hn::IfThenElse(hn::RebindMask(df, hn::Lt(h13, hn::Set(di, 2))), y, v);
  // Negation is a flip of the sign bit, exactly as the scalar unary minus.
  const VF signU = hn::BitCast(df, hn::ShiftLeft<31>(hash));
  const VF signV = hn::BitCast(df, hn::ShiftLeft<30>(hn::And(hash, hn::Set(du, 2u))));
  return hn::Add(hn::Xor(u, signU), hn::Xor(v, signV));
}

HWY_INLINE VF ValCoordV(VU hash) {
  const DF df;
  const DI di;
  return hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hash)), hn::Set(df, VALUE_SCALE));
}

HWY_INLINE VF QuinticV(VF t) {
  const DF df;
  const VF inner = hn::Add(hn::Mul(t, hn::Sub(hn::Mul(t, hn::Set(df, 6.0f)), hn::Set(df, 15.0f))),
                           hn::Set(df, 10.0f));
  return hn::Mul(hn::Mul(hn::Mul(t, t), t), inner);
}

HWY_INLINE VF LerpV(VF a, VF b, VF t) { return hn::Add(a, hn::Mul(t, hn::Sub(b, a))); }

template <bool kValue>
HWY_INLINE VF SingleNoiseV(VU seed, VF x, VF y, VF z) {
  const DF df;
  const DI di;
  const DU du;
  const VF fx = hn::Floor(x), fy = hn::Floor(y), fz = hn::Floor(z);
  const VU px = hn::Set(du, PRIME_X), py = hn::Set(du, PRIME_Y), pz = hn::Set(du, PRIME_Z);
  const VU xp0 = hn::Mul(hn::BitCast(du, hn::ConvertTo(di, fx)), px);
  const VU yp0 = hn::Mul(hn::BitCast(du, hn::ConvertTo(di, fy)), py);
  const VU zp0 = hn::Mul(hn::BitCast(du, hn::ConvertTo(di, fz)), pz);
  const VU xp1 = hn::Add(xp0, px), yp1 = hn::Add(yp0, py), zp1 = hn::Add(zp0, pz);
  const VF xd0 = hn::Sub(x, fx), yd0 = hn::Sub(y, fy), zd0 = hn::Sub(z, fz);
  const VF xs = QuinticV(xd0), ys = QuinticV(yd0), zs = QuinticV(zd0);
  const VU sx0 = hn::Xor(seed, xp0), sx1 = hn::Xor(seed, xp1);
  const VU s00 = hn::Xor(sx0, yp0), s10 = hn::Xor(sx1, yp0);
  const VU s01 = hn::Xor(sx0, yp1), s11 = hn::Xor(sx1, yp1);
  VF c000, c100, c010, c110, c001, c101, c011, c111;
  if constexpr (kValue) {
    c000 = ValCoordV(HashV(s00, zp0));
    c100 = ValCoordV(HashV(s10, zp0));
    c010 = ValCoordV(HashV(s01, zp0));
    c110 = ValCoordV(HashV(s11, zp0));
    c001 = ValCoordV(HashV(s00, zp1));
    c101 = ValCoordV(HashV(s10, zp1));
    c011 = ValCoordV(HashV(s01, zp1));
    c111 = ValCoordV(HashV(s11, zp1));
  } else {
    const VF one = hn::Set(df, 1.0f);
    const VF xd1 = hn::Sub(xd0, one), yd1 = hn::Sub(yd0, one), zd1 = hn::Sub(zd0, one);
    c000 = GradCoordV(HashV(s00, zp0), xd0, yd0, zd0);
    c100 = GradCoordV(HashV(s10, zp0), xd1, yd0, zd0);
    c010 = GradCoordV(HashV(s01, zp0), xd0, yd1, zd0);
    c110 = GradCoordV(HashV(s11, zp0), xd1, yd1, zd0);
    c001 = GradCoordV(HashV(s00, zp1), xd0, yd0, zd1);
    c101 = GradCoordV(HashV(s10, zp1), xd1, yd0, zd1);
    c011 = GradCoordV(HashV(s01, zp1), xd0, yd1, zd1);
    c111 = GradCoordV(HashV(s11, zp1), xd1, yd1, zd1);
  }
  const VF l00 = LerpV(c000, c100, xs), l10 = LerpV(c010, c110, xs);
  const VF l01 = LerpV(c001, c101, xs), l11 = LerpV(c011, c111, xs);
  const VF l0 = LerpV(l00, l10, ys), l1 = LerpV(l01, l11, ys);
  const VF n = LerpV(l0, l1, zs);
  if constexpr (kValue) {
    return n;
  } else {
    return hn::Mul(n, hn::Set(df, GRADIENT_SCALE));
  }
}

template <bool kValue, FractalType kFractal>
HWY_INLINE VF FractalNoiseV(const NoiseParams& p, VF x, VF y, VF z) {
  const DF df;
  const DU du;
  const VF freq = hn::Set(df, p.frequency), lac = hn::Set(df, p.lacunarity);
  const VF two = hn::Set(df, 2.0f), one = hn::Set(df, 1.0f);
  x = hn::Mul(x, freq);
  y = hn::Mul(y, freq);
  z = hn::Mul(z, freq);
  VF sum = hn::Zero(df);
  float amp = 1.0f;
  for (std::int32_t o = 0; o < p.octaves; ++o) {
    const VU seed = hn::Set(du, p.seed + static_cast<std::uint32_t>(o));
    VF n = SingleNoiseV<kValue>(seed, x, y, z);
    if constexpr (kFractal == FractalType::Billow) {
      n = hn::Sub(hn::Mul(hn::Abs(n), two), one);
    } else if constexpr (kFractal == FractalType::Ridged) {
      n = hn::Sub(one, hn::Mul(hn::Abs(n), two));
    }
    sum = hn::Add(sum, hn::Mul(n, hn::Set(df, amp)));
    x = hn::Mul(x, lac);
    y = hn::Mul(y, lac);
    z = hn::Mul(z, lac);
    amp = amp * p.gain;
  }
  const VF r = hn::Mul(sum, hn::Set(df, p.bounding));
  return hn::Min(hn::Max(r, hn::Set(df, -1.0f)), one);
}

// Runs over the whole lattice in flat index order, whole vectors at a time, and recovers each
// lane's (i, j, k) from its flat index in float: exact while the lattice has fewer than 2^22
// points (BatchNoise checks), since (idx + 0.5) / n then never rounds across a whole number.
template <bool kValue, FractalType kFractal>
void FillLatticeT(const NoiseParams& p, std::int32_t startX, std::int32_t startY,
                  std::int32_t startZ, std::int32_t sizeY, std::int32_t sizeZ, float scale,
                  std::size_t total, float* HWY_RESTRICT out) {
  const DF df;
  const std::size_t lanes = hn::Lanes(df);
  const float plane = static_cast<float>(sizeY) * static_cast<float>(sizeZ);
  const VF vPlane = hn::Set(df, plane), vInvPlane = hn::Set(df, 1.0f / plane);
  const VF vZ = hn::Set(df, static_cast<float>(sizeZ));
  const VF vInvZ = hn::Set(df, 1.0f / static_cast<float>(sizeZ));
  const VF half = hn::Set(df, 0.5f), vScale = hn::Set(df, scale);
  const VF x0 = hn::Set(df, static_cast<float>(startX));
  const VF y0 = hn::Set(df, static_cast<float>(startY));
  const VF z0 = hn::Set(df, static_cast<float>(startZ));
  const VF iota = hn::Iota(df, 0.0f);
  auto sample = [&](std::size_t base) {
    const VF idx = hn::Add(iota, hn::Set(df, static_cast<float>(base)));
    const VF i = hn::Floor(hn::Mul(hn::Add(idx, half), vInvPlane));
    const VF rem = hn::Sub(idx, hn::Mul(i, vPlane));
    const VF j = hn::Floor(hn::Mul(hn::Add(rem, half), vInvZ));
    const VF k = hn::Sub(rem, hn::Mul(j, vZ));
    // (start + i) is a whole number below 2^24: the same float as the scalar side's.
    const VF x = hn::Mul(hn::Add(x0, i), vScale);
    const VF y = hn::Mul(hn::Add(y0, j), vScale);
    const VF z = hn::Mul(hn::Add(z0, k), vScale);
    return FractalNoiseV<kValue, kFractal>(p, x, y, z);
  };
  for (std::size_t base = 0; base < total; base += lanes) hn::StoreU(sample(base), df, out + base);
}

void FillLatticeImpl(const NoiseParams& p, std::int32_t startX, std::int32_t startY,
                     std::int32_t startZ, std::int32_t sizeY, std::int32_t sizeZ, float scale,
                     std::size_t total, float* out) {
  const bool value = p.noiseType == NoiseType::Value;
#define PL_FILL(V, F) FillLatticeT<V, F>(p, startX, startY, startZ, sizeY, sizeZ, scale, total, out)
  switch (p.fractalType) {
    case FractalType::Billow:
      return value ? PL_FILL(true, FractalType::Billow) : PL_FILL(false, FractalType::Billow);
    case FractalType::Ridged:
      return value ? PL_FILL(true, FractalType::Ridged) : PL_FILL(false, FractalType::Ridged);
    case FractalType::FBm:
      break;
  }
  return value ? PL_FILL(true, FractalType::FBm) : PL_FILL(false, FractalType::FBm);
#undef PL_FILL
}

// [SECTION] Lattice upsampling for the terrain's fill pass. Scalar parts (the small lattice
// rows and the tails) use the very same operations as the vector parts.

void UpsampleImpl(const float* HWY_RESTRICT L, std::int32_t s, std::uint8_t* HWY_RESTRICT out,
                  std::uint8_t* orOut, std::uint8_t* andOut) {
  const DF df;
  const DI di;
  const hn::Rebind<std::uint8_t, DF> d8;
  const std::size_t lanes = hn::Lanes(df);
  const std::size_t n = static_cast<std::size_t>((32 >> s) + 1);
  const std::size_t sq = n * n;
  const float scale = 1.0f / static_cast<float>(1 << s);
  std::int32_t cell[32];
  float weight[32];
  for (std::int32_t i = 0; i < 32; ++i) {
    const float f = (static_cast<float>(i) + 0.5f) * scale;
    const std::int32_t c = static_cast<std::int32_t>(f);  // f > 0: truncation is the floor
    cell[i] = c;
    weight[i] = f - static_cast<float>(c);
  }
  // Padded so that whole vectors may read past the used values (whose lanes are never kept).
  constexpr std::size_t kPad = 64;
  float alongX[33 * 33 + kPad] = {};
  const VF lo = hn::Set(df, -8.0f), hi = hn::Set(df, 8.0f);
  const VF byteScale = hn::Set(df, 15.9375f), byteOffset = hn::Set(df, 127.5f);
  // Lane i of a row vector starting at z lies in lattice cell (z >> s) + (i >> s): the cells'
  // A and B - A are spread over their 2^s voxels by one lane permutation.
  const auto spread = hn::IndicesFromVec(df, hn::ShiftRightSame(hn::Iota(di, 0), s));
  auto orAcc = hn::Zero(di);
  auto andAcc = hn::Set(di, -1);
  std::int32_t orTail = 0, andTail = -1;
  for (std::int32_t x = 0; x < 32; ++x) {
    const float* p0 = L + static_cast<std::size_t>(cell[x]) * sq;
    const float* p1 = p0 + sq;
    const float tx = weight[x];
    const VF vtx = hn::Set(df, tx);
    std::size_t q = 0;
    for (; q + lanes <= sq; q += lanes) {
      const VF a = hn::LoadU(df, p0 + q), b = hn::LoadU(df, p1 + q);
      hn::StoreU(hn::Add(a, hn::Mul(vtx, hn::Sub(b, a))), df, alongX + q);
    }
    for (; q < sq; ++q) alongX[q] = p0[q] + tx * (p1[q] - p0[q]);
    for (std::int32_t y = 0; y < 32; ++y) {
      const float* r0 = alongX + static_cast<std::size_t>(cell[y]) * n;
      const float* r1 = r0 + n;
      const float ty = weight[y];
      const VF vty = hn::Set(df, ty);
      // Interpolated along y straight from the x plane, in registers: storing the row and
      // reloading it shifted would stall on store forwarding.
      auto alongYAt = [&](std::size_t k) {
        const VF a = hn::LoadU(df, r0 + k), b = hn::LoadU(df, r1 + k);
        return hn::Add(a, hn::Mul(vty, hn::Sub(b, a)));
      };
      std::uint8_t* row = out + ((x << 10) | (y << 5));
      std::size_t z = 0;
      for (; z + lanes <= 32; z += lanes) {
        const std::size_t k0 = z >> s;
        const VF a = alongYAt(k0);
        const VF A = hn::TableLookupLanes(a, spread);
        const VF D = hn::TableLookupLanes(hn::Sub(alongYAt(k0 + 1), a), spread);
        VF d = hn::Add(A, hn::Mul(hn::LoadU(df, weight + z), D));
        d = hn::Min(hn::Max(d, lo), hi);
        const auto b = hn::ConvertTo(di, hn::Add(hn::Mul(d, byteScale), byteOffset));
        orAcc = hn::Or(orAcc, b);
        andAcc = hn::And(andAcc, b);
        hn::StoreU(hn::DemoteTo(d8, b), d8, row + z);
      }
      for (; z < 32; ++z) {
        const std::size_t k = static_cast<std::size_t>(cell[z]);
        const float a0 = r0[k] + ty * (r1[k] - r0[k]);
        const float a1 = r0[k + 1] + ty * (r1[k + 1] - r0[k + 1]);
        float d = a0 + weight[z] * (a1 - a0);
        d = d > -8.0f ? d : -8.0f;
        d = d < 8.0f ? d : 8.0f;
        const std::int32_t b = static_cast<std::int32_t>(d * 15.9375f + 127.5f);
        orTail |= b;
        andTail &= b;
        row[z] = static_cast<std::uint8_t>(b);
      }
    }
  }
  HWY_ALIGN std::int32_t orLanes[hn::MaxLanes(di)];
  HWY_ALIGN std::int32_t andLanes[hn::MaxLanes(di)];
  hn::Store(orAcc, di, orLanes);
  hn::Store(andAcc, di, andLanes);
  for (std::size_t i = 0; i < hn::Lanes(di); ++i) {
    orTail |= orLanes[i];
    andTail &= andLanes[i];
  }
  *orOut = static_cast<std::uint8_t>(orTail);
  *andOut = static_cast<std::uint8_t>(andTail);
}

std::int32_t SIMDLevelImpl() {
  constexpr std::int64_t t = HWY_TARGET;
  if (t == HWY_SCALAR || t == HWY_EMU128) return 0;
  if (t == HWY_SSSE3) return 1;
  if (t == HWY_SSE4) return 2;
  if (t == HWY_AVX2) return 3;
  if (t == HWY_AVX3) return 4;
  if (t == HWY_AVX3_DL) return 5;
#ifdef HWY_AVX3_ZEN4
  if (t == HWY_AVX3_ZEN4) return 5;
#endif
  if (t == HWY_NEON) return 6;
  if (t == HWY_SVE) return 7;
  if (t == HWY_WASM || t == HWY_WASM_EMU256) return 8;
  if (t == HWY_RVV) return 9;
  return -1;
}

}  // namespace HWY_NAMESPACE
}  // namespace pl::noise::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pl::noise::detail {

HWY_EXPORT(FillLatticeImpl);
HWY_EXPORT(SIMDLevelImpl);
HWY_EXPORT(UpsampleImpl);

void FillLattice(const NoiseParams& p, std::int32_t startX, std::int32_t startY,
                 std::int32_t startZ, std::int32_t sizeY, std::int32_t sizeZ, float scale,
                 std::size_t total, float* out) {
  HWY_DYNAMIC_DISPATCH(FillLatticeImpl)(p, startX, startY, startZ, sizeY, sizeZ, scale, total,
                                        out);
}

std::int32_t DispatchedSIMDLevel() { return HWY_DYNAMIC_DISPATCH(SIMDLevelImpl)(); }

// Called unqualified: static dispatch (the web build) prefixes the target's namespace.
void DispatchUpsample(const float* lattice, std::int32_t s, std::uint8_t* out,
                      std::uint8_t* orBytes, std::uint8_t* andBytes) {
  HWY_DYNAMIC_DISPATCH(UpsampleImpl)(lattice, s, out, orBytes, andBytes);
}

}  // namespace pl::noise::detail

namespace pl::noise {

void UpsampleLatticeToBytes(const float* lattice, std::int32_t s, std::uint8_t* out,
                            bool& anySolid, bool& allSolid) {
  std::uint8_t orBytes = 0, andBytes = 0xff;
  detail::DispatchUpsample(lattice, s, out, &orBytes, &andBytes);
  anySolid = (orBytes & 0x80) != 0;
  allSolid = (andBytes & 0x80) != 0;
}

}  // namespace pl::noise
#endif
