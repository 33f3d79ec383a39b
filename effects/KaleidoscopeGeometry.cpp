/*
 * Computes kaleidoscope triangles in which each vertex pairs a place on the target with the source
 * point shown there. buildKaleidoscope picks a builder by pattern number, and the builder appends
 * to the caller's list without clearing it. Positions use radius while source points use radius /
 * scale, so scale has to be non-zero. Triangles that meet at an edge show the same source points
 * along it, which makes the picture mirror there without a seam.
 */
#include "effects/KaleidoscopeGeometry.h"

#include <cmath>
#include <cstdlib>

namespace game {
namespace {

using pl::Vec2;
using pl::Vec3;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Holds the centre c and the height / width ratio a. With c (0.5, 0.5), a 0.5625, phi 90 and len
// 0.5, along gives (0.78125, 0.5): the step across is shortened to cover as many pixels as the
// same step up.
struct Frame {
  Vec2 c;
  float a;
  // d(phi) scaled by len.
  Vec2 along(float phiDegrees, float len) const {
    const float phi = phiDegrees * kDegToRad;
    return c + len * Vec2(a * std::sin(phi), std::cos(phi));
  }
};

void emit(std::vector<KaleidoscopeVertex>& out, const Vec2& uv, const Vec2& p) {
  out.push_back(KaleidoscopeVertex{uv, Vec3(p.x, p.y, 0.0f)});
}

// Rounds down to an even count, so 7 gives 6, and anything below 4 gives 4. With an odd count the
// last and first wedges would not mirror each other where they meet.
int circleWedges(int number) { return number < 4 ? 4 : number / 2 * 2; }
int rings(int number) { return number > 1 ? number : 1; }

void circle(const KaleidoscopeParams& p, const Frame& f, std::vector<KaleidoscopeVertex>& out) {
  const int n = circleWedges(p.number);
  const float nf = static_cast<float>(n);
  const float src = p.radius / p.scale;
  // The source wedge's outer corners, on either side of the angle: -30 and +30 degrees for 6
  // wedges at angle 0.
  const Vec2 a = f.along(p.angle - 180.0f / nf, src), b = f.along(p.angle + 180.0f / nf, src);
  for (int j = 0; j < n; ++j) {
    // Odd wedges swap a and b, so both wedges at a shared edge show the same corner there.
    const bool even = j % 2 == 0;
    const float jf = static_cast<float>(j);
    emit(out, even ? a : b, f.along(p.angle + 360.0f * (jf - 0.5f) / nf, p.radius));
    emit(out, even ? b : a, f.along(p.angle + 360.0f * (jf + 0.5f) / nf, p.radius));
    emit(out, f.c, f.c);
  }
}

void triangle60(const KaleidoscopeParams& p, const Frame& f, std::vector<KaleidoscopeVertex>& out) {
  const int r = rings(p.number);
  const float src = p.radius / p.scale;
  const Vec2 corner[3] = {f.c, f.along(p.angle - 30.0f, src), f.along(p.angle + 30.0f, src)};
  // Grid point i of ring m in sector j, with the source corner it shows.
  auto point = [&](int j, int m, int i) {
    KaleidoscopeVertex v;
    // Gives a small triangle's three points different corners: ring 1 has 1 and 2, the centre 0.
    // Odd sectors swap 1 and 2, which mirrors them against their neighbours.
    const int l = (m + i) % 3;
    v.uv = corner[j % 2 == 0 ? l : (3 - l) % 3];
    Vec2 pos = f.c;
    // Ring 0 is the centre itself; skipping it also avoids dividing by a zero mf.
    if (m > 0) {
      const float jf = static_cast<float>(j), mf = static_cast<float>(m);
      const Vec2 from = f.along(p.angle + 60.0f * (jf - 0.5f), mf * p.radius);
      const Vec2 to = f.along(p.angle + 60.0f * (jf + 0.5f), mf * p.radius);
      pos = from + (to - from) * (static_cast<float>(i) / mf);
    }
    v.position = Vec3(pos.x, pos.y, 0.0f);
    return v;
  };
  for (int n = 1; n <= r; ++n)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < n; ++k) {
        out.push_back(point(j, n, k));
        out.push_back(point(j, n, k + 1));
        out.push_back(point(j, n - 1, k));
        // Fills the gap between two outward triangles, so it starts at k = 1. Ring n gets 2n - 1
        // triangles per sector.
        if (k >= 1) {
          out.push_back(point(j, n - 1, k));
          out.push_back(point(j, n - 1, k - 1));
          out.push_back(point(j, n, k));
        }
      }
}

void triangle90(const KaleidoscopeParams& p, const Frame& f, std::vector<KaleidoscopeVertex>& out) {
  const int r = rings(p.number);
  const float src = p.radius / p.scale;
  // The source triangle runs from the centre t2 to t1, where it turns at a right angle, and on to
  // t0.
  const Vec2 t0 = f.along(p.angle + 45.0f, src * std::sqrt(2.0f)), t1 = f.along(p.angle, src), t2 = f.c;
  const float th = p.angle * kDegToRad, th90 = (p.angle + 90.0f) * kDegToRad;
  const Vec2 dir(std::sin(th), std::cos(th)), perp(std::sin(th90), std::cos(th90));
  const Vec2 axes[4][2] = {{perp, dir}, {-dir, perp}, {-perp, -dir}, {dir, -perp}};
  auto point = [&](int q, int x, int y) {
    const Vec2 u = axes[q][0], v = axes[q][1];
    const float xf = static_cast<float>(x), yf = static_cast<float>(y);
    const Vec2 pos = f.c + p.radius * Vec2(f.a * (xf * u.x + yf * v.x), xf * u.y + yf * v.y);
    // std::abs matters because -1 % 2 is -1 in C++, which would make negative odd coordinates look
    // even.
    const bool xOdd = std::abs(x) % 2 == 1, yOdd = std::abs(y) % 2 == 1;
    const Vec2 uv = !xOdd && !yOdd ? t2 : (xOdd && yOdd ? t0 : t1);
    return KaleidoscopeVertex{uv, Vec3(pos.x, pos.y, 0.0f)};
  };
  for (int w = 1; w <= r; ++w)
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i < w; ++i) {
        // Steps by two across the row: w = 3 gives x = -2, 0, 2.
        const int x = 1 - w + 2 * i;
        out.push_back(point(q, x - 1, w));
        out.push_back(point(q, x, w));
        out.push_back(point(q, x, w - 1));
        out.push_back(point(q, x, w));
        out.push_back(point(q, x + 1, w));
        out.push_back(point(q, x, w - 1));
        if (i < w - 1) {
          out.push_back(point(q, x + 1, w));
          out.push_back(point(q, x + 1, w - 1));
          out.push_back(point(q, x, w - 1));
          out.push_back(point(q, x + 1, w));
          out.push_back(point(q, x + 2, w - 1));
          out.push_back(point(q, x + 1, w - 1));
        }
      }
}

}  // namespace

void buildKaleidoscope(const KaleidoscopeParams& p, std::vector<KaleidoscopeVertex>& out) {
  const Frame f{p.center, p.aspect};
  switch (p.effectType) {
    case static_cast<int>(KaleidoscopePattern::Circle): circle(p, f, out); break;
    case static_cast<int>(KaleidoscopePattern::Triangle60Tiling): triangle60(p, f, out); break;
    case static_cast<int>(KaleidoscopePattern::Triangle90Tiling): triangle90(p, f, out); break;
    default: break;  // unknown pattern: the target stays black
  }
}

// Sums the builders' loops, so it must change with them: 2 rings give 6 * (1 + 3) = 24 and 4 * (2
// + 6) = 32.
int kaleidoscopeTriangleCount(int effectType, int number) {
  switch (effectType) {
    case static_cast<int>(KaleidoscopePattern::Circle): return circleWedges(number);
    case static_cast<int>(KaleidoscopePattern::Triangle60Tiling): return 6 * rings(number) * rings(number);
    case static_cast<int>(KaleidoscopePattern::Triangle90Tiling): return 8 * rings(number) * rings(number);
    default: return 0;
  }
}

}  // namespace game
