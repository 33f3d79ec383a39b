// The batch noise kernels, compiled once per SIMD target, and Highway's dispatch between them.
// This is the only file that knows about dispatch: the web build gets one static target
// (WebAssembly SIMD128, -msimd128) with no run-time choice and no need of libhwy.
//
// Every operation mirrors detail::SingleNoise / detail::FractalNoise in the same order, without
// fused multiply-add, so each lane equals the scalar value for its point.
//
// Index of this file (each part but the last is compiled once per SIMD target):
// [SECTION] Lane primitives: hashes, gradients, interpolation
// [SECTION] Noise of one vector of points: single octave (with its cell memo) and fractal sums
// [SECTION] The whole lattice of a chunk, in flat index order
// [SECTION] Noise at arbitrary points, for the scalar generators' lattices
// [SECTION] Lattice upsampling for the terrain's fill pass
// [SECTION] The SIMD level of the target
// [SECTION] Dispatch: the exported entry points that pick the best target at run time
#include <algorithm>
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

// [SECTION] Lane primitives: hashes, gradients, interpolation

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
  const VF inner = hn::Add(hn::Mul(t, hn::Sub(hn::Mul(t, hn::Set(df, 6.0f)), hn::Set(df, 15.0f))), hn::Set(df, 10.0f));
  return hn::Mul(hn::Mul(hn::Mul(t, t), t), inner);
}

HWY_INLINE VF LerpV(VF a, VF b, VF t) { return hn::Add(a, hn::Mul(t, hn::Sub(b, a))); }

// GradCoordV for a hash that every lane shares: the case is known, so only its one sum is
// computed (negation flips the sign bit, as everywhere else).
HWY_INLINE VF GradCoordUniform(std::uint32_t hash, VF x, VF y, VF z) {
  switch (hash & 15u) {
    case 0: return hn::Add(x, y);
    case 1: return hn::Add(hn::Neg(x), y);
    case 2: return hn::Add(x, hn::Neg(y));
    case 3: return hn::Add(hn::Neg(x), hn::Neg(y));
    case 4: return hn::Add(x, z);
    case 5: return hn::Add(hn::Neg(x), z);
    case 6: return hn::Add(x, hn::Neg(z));
    case 7: return hn::Add(hn::Neg(x), hn::Neg(z));
    case 8: return hn::Add(y, z);
    case 9: return hn::Add(hn::Neg(y), z);
    case 10: return hn::Add(y, hn::Neg(z));
    case 11: return hn::Add(hn::Neg(y), hn::Neg(z));
    case 12: return hn::Add(y, x);
    case 13: return hn::Add(hn::Neg(y), z);
    case 14: return hn::Add(y, hn::Neg(x));
    default: return hn::Add(hn::Neg(y), hn::Neg(z));
  }
}

HWY_INLINE std::uint32_t HashScalar(std::uint32_t seedXY, std::uint32_t zp) {
  const std::uint32_t h = (seedXY ^ zp) * HASH_MUL;
  return h ^ (h >> 15);
}

// [SECTION] Noise of one vector of points: single octave (with its cell memo) and fractal sums

// The corner hashes of the last noise cell a whole vector fell into, for one octave: runs of
// vectors in one cell (most of a coarse lattice at the low octaves) hash it once.
struct CellMemo {
  bool valid = false;
  std::uint32_t x = 0, y = 0, z = 0;  // the cell's prime-multiplied lower corner
  std::uint32_t h[8] = {};
};

template <bool kValue>
HWY_INLINE VF SingleNoiseV(VU seed, VF x, VF y, VF z, CellMemo* memo = nullptr) {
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
  // Coarse lattices of low-frequency noise put whole vectors into one noise cell. Then the
  // eight corner hashes are the same in every lane: computed once, as scalars, they pick each
  // corner's sum directly. Every lane gets the same value as on the general path.
  const auto sameCell =
      hn::And(hn::And(hn::Eq(fx, hn::Set(df, hn::GetLane(fx))), hn::Eq(fy, hn::Set(df, hn::GetLane(fy)))),
              hn::Eq(fz, hn::Set(df, hn::GetLane(fz))));
  if (hn::AllTrue(df, sameCell)) {
    const std::uint32_t ux0 = hn::GetLane(xp0), uy0 = hn::GetLane(yp0), uz0 = hn::GetLane(zp0);
    CellMemo local;
    CellMemo& m = memo != nullptr ? *memo : local;
    if (!m.valid || m.x != ux0 || m.y != uy0 || m.z != uz0) {
      const std::uint32_t s = hn::GetLane(seed);
      const std::uint32_t ux1 = ux0 + PRIME_X, uy1 = uy0 + PRIME_Y, uz1 = uz0 + PRIME_Z;
      const std::uint32_t t00 = s ^ ux0 ^ uy0, t10 = s ^ ux1 ^ uy0;
      const std::uint32_t t01 = s ^ ux0 ^ uy1, t11 = s ^ ux1 ^ uy1;
      m.h[0] = HashScalar(t00, uz0);
      m.h[1] = HashScalar(t10, uz0);
      m.h[2] = HashScalar(t01, uz0);
      m.h[3] = HashScalar(t11, uz0);
      m.h[4] = HashScalar(t00, uz1);
      m.h[5] = HashScalar(t10, uz1);
      m.h[6] = HashScalar(t01, uz1);
      m.h[7] = HashScalar(t11, uz1);
      m.x = ux0;
      m.y = uy0;
      m.z = uz0;
      m.valid = true;
    }
    VF u000, u100, u010, u110, u001, u101, u011, u111;
    if constexpr (kValue) {
      u000 = hn::Set(df, ValCoord(m.h[0]));
      u100 = hn::Set(df, ValCoord(m.h[1]));
      u010 = hn::Set(df, ValCoord(m.h[2]));
      u110 = hn::Set(df, ValCoord(m.h[3]));
      u001 = hn::Set(df, ValCoord(m.h[4]));
      u101 = hn::Set(df, ValCoord(m.h[5]));
      u011 = hn::Set(df, ValCoord(m.h[6]));
      u111 = hn::Set(df, ValCoord(m.h[7]));
    } else {
      const VF one = hn::Set(df, 1.0f);
      const VF xd1 = hn::Sub(xd0, one), yd1 = hn::Sub(yd0, one), zd1 = hn::Sub(zd0, one);
      u000 = GradCoordUniform(m.h[0], xd0, yd0, zd0);
      u100 = GradCoordUniform(m.h[1], xd1, yd0, zd0);
      u010 = GradCoordUniform(m.h[2], xd0, yd1, zd0);
      u110 = GradCoordUniform(m.h[3], xd1, yd1, zd0);
      u001 = GradCoordUniform(m.h[4], xd0, yd0, zd1);
      u101 = GradCoordUniform(m.h[5], xd1, yd0, zd1);
      u011 = GradCoordUniform(m.h[6], xd0, yd1, zd1);
      u111 = GradCoordUniform(m.h[7], xd1, yd1, zd1);
    }
    const VF m00 = LerpV(u000, u100, xs), m10 = LerpV(u010, u110, xs);
    const VF m01 = LerpV(u001, u101, xs), m11 = LerpV(u011, u111, xs);
    const VF m0 = LerpV(m00, m10, ys), m1 = LerpV(m01, m11, ys);
    const VF un = LerpV(m0, m1, zs);
    if constexpr (kValue) {
      return un;
    } else {
      return hn::Mul(un, hn::Set(df, GRADIENT_SCALE));
    }
  }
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

// memos: one per octave (at most 16), or none.
template <bool kValue, FractalType kFractal>
HWY_INLINE VF FractalNoiseV(const NoiseParams& p, VF x, VF y, VF z, CellMemo* memos = nullptr) {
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
    VF n = SingleNoiseV<kValue>(seed, x, y, z, memos != nullptr ? memos + o : nullptr);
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

// [SECTION] The whole lattice of a chunk, in flat index order

// Runs over the whole lattice in flat index order, whole vectors at a time, and recovers each
// lane's (i, j, k) from its flat index in float: exact while the lattice has fewer than 2^22
// points (BatchNoise checks), since (idx + 0.5) / n then never rounds across a whole number.
template <bool kValue, FractalType kFractal>
void FillLatticeT(const NoiseParams& p, std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                  std::int32_t sizeY, std::int32_t sizeZ, float scale, std::size_t total, float* HWY_RESTRICT out) {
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
  CellMemo memos[16];  // octaves are at most 16 (ValidateNoiseSettings)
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
    return FractalNoiseV<kValue, kFractal>(p, x, y, z, memos);
  };
  for (std::size_t base = 0; base < total; base += lanes) hn::StoreU(sample(base), df, out + base);
}

void FillLatticeImpl(const NoiseParams& p, std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                     std::int32_t sizeY, std::int32_t sizeZ, float scale, std::size_t total, float* out) {
  const bool value = p.noiseType == NoiseType::Value;
#define PL_FILL(V, F) FillLatticeT<V, F>(p, startX, startY, startZ, sizeY, sizeZ, scale, total, out)
  switch (p.fractalType) {
    case FractalType::Billow: return value ? PL_FILL(true, FractalType::Billow) : PL_FILL(false, FractalType::Billow);
    case FractalType::Ridged: return value ? PL_FILL(true, FractalType::Ridged) : PL_FILL(false, FractalType::Ridged);
    case FractalType::FBm: break;
  }
  return value ? PL_FILL(true, FractalType::FBm) : PL_FILL(false, FractalType::FBm);
#undef PL_FILL
}

// [SECTION] Noise at arbitrary points, for the scalar generators' lattices. Lanes past n are
// filled from a padded copy and never stored.

// Runs body(x, y, z) -> (nx, ny, nz) over n points a vector at a time; the last partial vector
// goes through padded copies, so nothing past n is read or written.
template <class Body>
HWY_INLINE void ForPoints(float* HWY_RESTRICT xs, float* HWY_RESTRICT ys, float* HWY_RESTRICT zs, std::size_t n,
                          Body&& body) {
  const DF df;
  const std::size_t lanes = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes)
    body(hn::LoadU(df, xs + i), hn::LoadU(df, ys + i), hn::LoadU(df, zs + i), xs + i, ys + i, zs + i);
  if (i == n) return;
  HWY_ALIGN float tx[hn::MaxLanes(df)] = {};
  HWY_ALIGN float ty[hn::MaxLanes(df)] = {};
  HWY_ALIGN float tz[hn::MaxLanes(df)] = {};
  const std::size_t rest = n - i;
  for (std::size_t r = 0; r < rest; ++r) {
    tx[r] = xs[i + r];
    ty[r] = ys[i + r];
    tz[r] = zs[i + r];
  }
  body(hn::Load(df, tx), hn::Load(df, ty), hn::Load(df, tz), tx, ty, tz);
  for (std::size_t r = 0; r < rest; ++r) {
    xs[i + r] = tx[r];
    ys[i + r] = ty[r];
    zs[i + r] = tz[r];
  }
}

template <bool kValue, FractalType kFractal>
void NoiseAtPointsT(const NoiseParams& p, const float* xs, const float* ys, const float* zs, std::size_t n,
                    float* out) {
  const DF df;
  // The noise value goes where x was read; the copies keep the callers' arrays untouched.
  constexpr std::size_t kBlock = 256;
  CellMemo memos[16];
  HWY_ALIGN float bx[kBlock], by[kBlock], bz[kBlock];
  for (std::size_t b = 0; b < n; b += kBlock) {
    const std::size_t m = std::min(kBlock, n - b);
    for (std::size_t r = 0; r < m; ++r) {
      bx[r] = xs[b + r];
      by[r] = ys[b + r];
      bz[r] = zs[b + r];
    }
    ForPoints(bx, by, bz, m, [&](VF x, VF y, VF z, float* ox, float*, float*) {
      hn::StoreU(FractalNoiseV<kValue, kFractal>(p, x, y, z, memos), df, ox);
    });
    for (std::size_t r = 0; r < m; ++r) out[b + r] = bx[r];
  }
}

void NoiseAtPointsImpl(const NoiseParams& p, const float* xs, const float* ys, const float* zs, std::size_t n,
                       float* out) {
  const bool value = p.noiseType == NoiseType::Value;
#define PL_POINTS(V, F) NoiseAtPointsT<V, F>(p, xs, ys, zs, n, out)
  switch (p.fractalType) {
    case FractalType::Billow:
      return value ? PL_POINTS(true, FractalType::Billow) : PL_POINTS(false, FractalType::Billow);
    case FractalType::Ridged:
      return value ? PL_POINTS(true, FractalType::Ridged) : PL_POINTS(false, FractalType::Ridged);
    case FractalType::FBm: break;
  }
  return value ? PL_POINTS(true, FractalType::FBm) : PL_POINTS(false, FractalType::FBm);
#undef PL_POINTS
}

// ScalarNoise::GradientPerturb for many points: the same three single-octave fields.
void PerturbPointsImpl(std::uint32_t seed, float frequency, float amp, float* xs, float* ys, float* zs, std::size_t n) {
  const DF df;
  const DU du;
  const VF f = hn::Set(df, frequency), a = hn::Set(df, amp);
  const VF lo = hn::Set(df, -1.0f), hi = hn::Set(df, 1.0f);
  const VU s0 = hn::Set(du, seed), s1 = hn::Set(du, seed + 1u), s2 = hn::Set(du, seed + 2u);
  CellMemo memos[3];
  ForPoints(xs, ys, zs, n, [&](VF x, VF y, VF z, float* ox, float* oy, float* oz) {
    const VF px = hn::Mul(x, f), py = hn::Mul(y, f), pz = hn::Mul(z, f);
    const VF dx = hn::Min(hn::Max(SingleNoiseV<false>(s0, px, py, pz, &memos[0]), lo), hi);
    const VF dy = hn::Min(hn::Max(SingleNoiseV<false>(s1, px, py, pz, &memos[1]), lo), hi);
    const VF dz = hn::Min(hn::Max(SingleNoiseV<false>(s2, px, py, pz, &memos[2]), lo), hi);
    hn::StoreU(hn::Add(x, hn::Mul(dx, a)), df, ox);
    hn::StoreU(hn::Add(y, hn::Mul(dy, a)), df, oy);
    hn::StoreU(hn::Add(z, hn::Mul(dz, a)), df, oz);
  });
}

// [SECTION] Lattice upsampling for the terrain's fill pass. Scalar parts (the small lattice
// rows and the tails) use the very same operations as the vector parts.

// One lattice step s per instance, so that the row and block sizes and the lane lookups are
// constants of the loops.
template <std::int32_t s>
void UpsampleStep(const float* HWY_RESTRICT L, std::uint8_t* HWY_RESTRICT out, std::uint8_t* orOut,
                  std::uint8_t* andOut) {
  const DF df;
  const DI di;
  const hn::Rebind<std::uint8_t, DF> d8;
  const std::size_t lanes = hn::Lanes(df);
  const std::size_t n = static_cast<std::size_t>((32 >> s) + 1);
  const std::size_t sq = n * n;
  const float scale = 1.0f / static_cast<float>(1 << s);
  std::int32_t cell[32];
  HWY_ALIGN float weight[32];
  for (std::int32_t i = 0; i < 32; ++i) {
    const float f = (static_cast<float>(i) + 0.5f) * scale;
    const std::int32_t c = static_cast<std::int32_t>(f);  // f > 0: truncation is the floor
    cell[i] = c;
    weight[i] = f - static_cast<float>(c);
  }
  // Padded so that whole vectors may read past the used values (whose lanes are never kept).
  constexpr std::size_t kPad = 64;
  HWY_ALIGN float alongX[33 * 33 + kPad] = {};
  // Whole vectors along z; a CPU whose vectors do not divide a row finishes it one by one.
  const std::size_t zVectors = lanes <= 32 ? 32 / lanes : 0;
  const std::size_t zVectorEnd = zVectors * lanes;
  // The y interpolation is done once per lattice column of a row, not once per voxel: for row
  // y, yRow[k] is the value at lattice column k and yStep[k] = yRow[k + 1] - yRow[k], exactly
  // the A and B - A of every voxel in lattice cell k. Lane i of the z vector v lies in cell
  // ((v * lanes + i) >> s), which is within the whole block of lanes that starts at
  // zBlock[v]; one lane lookup per vector spreads the block over the voxels.
  const std::size_t cellsPerRow = n - 1;
  const std::size_t blocks = (cellsPerRow + lanes - 1) / lanes;
  HWY_ALIGN float yRow[2][32 + kPad];
  HWY_ALIGN float yStep[2][32 + kPad];
  HWY_ALIGN std::int32_t laneCell[32];
  std::size_t zBlock[32];
  for (std::size_t v = 0; v < zVectors; ++v) {
    const std::size_t first = (v * lanes) >> s;
    zBlock[v] = first - first % lanes;
    for (std::size_t i = 0; i < lanes; ++i) {
      laneCell[v * lanes + i] = static_cast<std::int32_t>(((v * lanes + i) >> s) - zBlock[v]);
    }
  }
  const VF lo = hn::Set(df, -8.0f), hi = hn::Set(df, 8.0f);
  const VF byteScale = hn::Set(df, 15.9375f), byteOffset = hn::Set(df, 127.5f);
  // e = d * 15.9375 + 127.5 lies in [0, 255]: its truncation is its floor, and floor + 2^23
  // keeps that whole number exactly in the low mantissa bits.
  const VF magic = hn::Set(df, 8388608.0f);
  const auto magicBits = hn::BitCast(di, magic);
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
    // Two rows at a time: their chains of dependent operations are interleaved, so that one
    // row's waiting operations do not hold up the next row's.
    for (std::int32_t y = 0; y < 32; y += 2) {
      // With s >= 1 both rows lie in one lattice cell and share its columns and differences.
      for (std::int32_t h = 0; h < (s >= 1 ? 1 : 2); ++h) {
        const float* r0 = alongX + static_cast<std::size_t>(cell[y + h]) * n;
        const float* r1 = r0 + n;
        // Columns past the row's end read the padding; their lanes are never looked up.
        for (std::size_t k = 0; k < blocks * lanes; k += lanes) {
          const VF a0 = hn::LoadU(df, r0 + k), b0 = hn::LoadU(df, r1 + k);
          const VF a1 = hn::LoadU(df, r0 + k + 1), b1 = hn::LoadU(df, r1 + k + 1);
          const VF da = hn::Sub(b0, a0), db = hn::Sub(b1, a1);
          for (std::int32_t g = h; g < (s >= 1 ? 2 : h + 1); ++g) {
            const VF vty = hn::Set(df, weight[y + g]);
            const VF A = hn::Add(a0, hn::Mul(vty, da));
            const VF B = hn::Add(a1, hn::Mul(vty, db));
            hn::Store(A, df, yRow[g] + k);
            hn::Store(hn::Sub(B, A), df, yStep[g] + k);
          }
        }
      }
      auto interpolated = [&](std::int32_t h, std::size_t v) {
        const auto spread = hn::SetTableIndices(df, laneCell + v * lanes);
        const VF A = hn::TableLookupLanes(hn::Load(df, yRow[h] + zBlock[v]), spread);
        const VF step = hn::TableLookupLanes(hn::Load(df, yStep[h] + zBlock[v]), spread);
        return hn::Add(A, hn::Mul(hn::Load(df, weight + v * lanes), step));
      };
#if HWY_TARGET == HWY_AVX2
      (void)magicBits;
      (void)d8;
      (void)lo;
      (void)hi;
      // A whole row of 32 bytes from four vectors. The clamp to [-8, 8] is done on e instead,
      // with the same bytes: e is monotonic in d and is 255 at 8 and 0 at -8, truncation takes
      // (-1, 0) to 0, and the unsigned pack takes negative numbers to 0. Only the top needs
      // clamping before the conversion, with 255 as the first operand so that a NaN goes on to
      // the conversion (and to 0, as the clamp of d takes it to -8). Two packs interleave the
      // 128-bit halves, one lane permutation puts them back in order.
      {
        const __m256 top = _mm256_set1_ps(255.0f);
        auto quantise = [&](std::int32_t h, std::size_t v) {
          const __m256 e = _mm256_add_ps(_mm256_mul_ps(interpolated(h, v).raw, byteScale.raw), byteOffset.raw);
          return _mm256_cvttps_epi32(_mm256_min_ps(top, e));
        };
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        const __m256i a0 = quantise(0, 0), b0 = quantise(1, 0);
        const __m256i a1 = quantise(0, 1), b1 = quantise(1, 1);
        const __m256i a2 = quantise(0, 2), b2 = quantise(1, 2);
        const __m256i a3 = quantise(0, 3), b3 = quantise(1, 3);
        const __m256i bytesA = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(a2, a3)), order);
        const __m256i bytesB = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(b0, b1), _mm256_packs_epi32(b2, b3)), order);
        orAcc.raw = _mm256_or_si256(orAcc.raw, _mm256_or_si256(bytesA, bytesB));
        andAcc.raw = _mm256_and_si256(andAcc.raw, _mm256_and_si256(bytesA, bytesB));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + ((x << 10) | (y << 5))), bytesA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + ((x << 10) | ((y + 1) << 5))), bytesB);
      }
#else
      for (std::int32_t h = 0; h < 2; ++h) {
        std::uint8_t* row = out + ((x << 10) | ((y + h) << 5));
        for (std::size_t v = 0; v < zVectors; ++v) {
          const VF d = hn::Min(hn::Max(interpolated(h, v), lo), hi);
          const VF e = hn::Floor(hn::Add(hn::Mul(d, byteScale), byteOffset));
          const auto b = hn::Sub(hn::BitCast(di, hn::Add(e, magic)), magicBits);
          orAcc = hn::Or(orAcc, b);
          andAcc = hn::And(andAcc, b);
          hn::StoreU(hn::DemoteTo(d8, b), d8, row + v * lanes);
        }
      }
#endif
      for (std::int32_t h = 0; h < 2; ++h) {
        const float* r0 = alongX + static_cast<std::size_t>(cell[y + h]) * n;
        const float* r1 = r0 + n;
        const float ty = weight[y + h];
        std::uint8_t* row = out + ((x << 10) | ((y + h) << 5));
        for (std::size_t z = zVectorEnd; z < 32; ++z) {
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
  }
  HWY_ALIGN std::int32_t orLanes[hn::MaxLanes(di)];
  HWY_ALIGN std::int32_t andLanes[hn::MaxLanes(di)];
  hn::Store(orAcc, di, orLanes);
  hn::Store(andAcc, di, andLanes);
  for (std::size_t i = 0; i < hn::Lanes(di); ++i) {
#if HWY_TARGET == HWY_AVX2
    // Four voxel bytes per lane.
    for (int sh = 0; sh < 32; sh += 8) {
      orTail |= (orLanes[i] >> sh) & 0xff;
      andTail &= (andLanes[i] >> sh) | ~0xff;
    }
#else
    orTail |= orLanes[i];
    andTail &= andLanes[i];
#endif
  }
  *orOut = static_cast<std::uint8_t>(orTail);
  *andOut = static_cast<std::uint8_t>(andTail);
}

void UpsampleImpl(const float* HWY_RESTRICT L, std::int32_t s, std::uint8_t* HWY_RESTRICT out, std::uint8_t* orOut,
                  std::uint8_t* andOut) {
  switch (s) {
    case 0: return UpsampleStep<0>(L, out, orOut, andOut);
    case 1: return UpsampleStep<1>(L, out, orOut, andOut);
    case 2: return UpsampleStep<2>(L, out, orOut, andOut);
    case 3: return UpsampleStep<3>(L, out, orOut, andOut);
    case 4: return UpsampleStep<4>(L, out, orOut, andOut);
    default: return UpsampleStep<5>(L, out, orOut, andOut);
  }
}

// [SECTION] The SIMD level of the target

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

// [SECTION] Dispatch: the exported entry points that pick the best target at run time

#if HWY_ONCE
namespace pl::noise::detail {

HWY_EXPORT(FillLatticeImpl);
HWY_EXPORT(SIMDLevelImpl);
HWY_EXPORT(UpsampleImpl);
HWY_EXPORT(NoiseAtPointsImpl);
HWY_EXPORT(PerturbPointsImpl);

void NoiseAtPoints(const NoiseParams& p, const float* xs, const float* ys, const float* zs, std::size_t n, float* out) {
  HWY_DYNAMIC_DISPATCH(NoiseAtPointsImpl)(p, xs, ys, zs, n, out);
}

void PerturbPoints(std::uint32_t seed, float frequency, float amp, float* xs, float* ys, float* zs, std::size_t n) {
  HWY_DYNAMIC_DISPATCH(PerturbPointsImpl)(seed, frequency, amp, xs, ys, zs, n);
}

void FillLattice(const NoiseParams& p, std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                 std::int32_t sizeY, std::int32_t sizeZ, float scale, std::size_t total, float* out) {
  HWY_DYNAMIC_DISPATCH(FillLatticeImpl)(p, startX, startY, startZ, sizeY, sizeZ, scale, total, out);
}

std::int32_t DispatchedSIMDLevel() { return HWY_DYNAMIC_DISPATCH(SIMDLevelImpl)(); }

// Called unqualified: static dispatch (the web build) prefixes the target's namespace.
void DispatchUpsample(const float* lattice, std::int32_t s, std::uint8_t* out, std::uint8_t* orBytes,
                      std::uint8_t* andBytes) {
  HWY_DYNAMIC_DISPATCH(UpsampleImpl)(lattice, s, out, orBytes, andBytes);
}

}  // namespace pl::noise::detail

namespace pl::noise {

void UpsampleLatticeToBytes(const float* lattice, std::int32_t s, std::uint8_t* out, bool& anySolid, bool& allSolid) {
  std::uint8_t orBytes = 0, andBytes = 0xff;
  detail::DispatchUpsample(lattice, s, out, &orBytes, &andBytes);
  anySolid = (orBytes & 0x80) != 0;
  allSolid = (andBytes & 0x80) != 0;
}

}  // namespace pl::noise
#endif
