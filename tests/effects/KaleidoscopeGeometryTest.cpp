// The kaleidoscope patterns computed on the CPU: counts, positions, texture coordinates, draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "effects/KaleidoscopeGeometry.h"

namespace game {
namespace {

using pl::Vec2;
using pl::Vec3;

constexpr float kEps = 1e-5f;

std::vector<KaleidoscopeVertex> build(const KaleidoscopeParams& p) {
  std::vector<KaleidoscopeVertex> v;
  buildKaleidoscope(p, v);
  return v;
}

KaleidoscopeParams pattern(KaleidoscopePattern type, int number, float aspect = 1.0f) {
  KaleidoscopeParams p;
  p.effectType = static_cast<int>(type);
  p.number = number;
  p.aspect = aspect;
  return p;
}

// Direction phi (degrees, clockwise from up) with the aspect factor on x.
Vec2 d(float phi, float a) {
  const float r = glm::radians(phi);
  return Vec2(a * std::sin(r), std::cos(r));
}

Vec2 xy(const Vec3& p) { return Vec2(p.x, p.y); }

void expectNear(const Vec2& actual, const Vec2& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// Signed area in the undistorted frame (x divided by the aspect factor).
float area(const Vec3& a, const Vec3& b, const Vec3& c, float aspect) {
  const Vec2 u((b.x - a.x) / aspect, b.y - a.y), v((c.x - a.x) / aspect, c.y - a.y);
  return 0.5f * (u.x * v.y - u.y * v.x);
}

struct Count {
  KaleidoscopePattern type;
  int number;
  int triangles;
};

TEST(KaleidoscopeGeometry, TriangleCountsForTheListedNumbers) {
  const Count cases[] = {
      {KaleidoscopePattern::Circle, 3, 4},
      {KaleidoscopePattern::Circle, 5, 4},
      {KaleidoscopePattern::Circle, 6, 6},
      {KaleidoscopePattern::Circle, 7, 6},
      {KaleidoscopePattern::Circle, 8, 8},
      {KaleidoscopePattern::Circle, -3, 4},
      {KaleidoscopePattern::Triangle60Tiling, 0, 6},
      {KaleidoscopePattern::Triangle60Tiling, 1, 6},
      {KaleidoscopePattern::Triangle60Tiling, 2, 24},
      {KaleidoscopePattern::Triangle60Tiling, 3, 54},
      {KaleidoscopePattern::Triangle90Tiling, 1, 8},
      {KaleidoscopePattern::Triangle90Tiling, 2, 32},
      {KaleidoscopePattern::Triangle90Tiling, 3, 72},
  };
  for (const Count& c : cases) {
    const auto v = build(pattern(c.type, c.number));
    EXPECT_EQ(v.size(), static_cast<std::size_t>(c.triangles) * 3) << "type " << int(c.type) << ", number " << c.number;
    EXPECT_EQ(kaleidoscopeTriangleCount(static_cast<int>(c.type), c.number), c.triangles);
    for (const auto& x : v) EXPECT_EQ(x.position.z, 0.0f);
  }
}

TEST(KaleidoscopeGeometry, UnknownTypeDrawsNothing) {
  KaleidoscopeParams p;
  p.effectType = 3;
  EXPECT_TRUE(build(p).empty());
  p.effectType = -1;
  EXPECT_TRUE(build(p).empty());
  EXPECT_EQ(kaleidoscopeTriangleCount(7, 6), 0);
}

// Defaults on a 1920 x 1080 screen: a hexagon of six wedges with corners at +-30, +-90 and +-150
// degrees, half the target height from the centre; horizontal top and bottom edges.
TEST(KaleidoscopeCircle, DefaultsMakeAHexagonOfMirroredWedges) {
  const float a = 1080.0f / 1920.0f;
  const auto v = build(pattern(KaleidoscopePattern::Circle, 6, a));
  ASSERT_EQ(v.size(), 18u);
  const Vec2 c(0.5f, 0.5f);
  const Vec2 A = c + 0.5f * d(-30, a), B = c + 0.5f * d(30, a);
  for (int j = 0; j < 6; ++j) {
    const auto& p0 = v[3 * j];
    const auto& p1 = v[3 * j + 1];
    const auto& p2 = v[3 * j + 2];
    expectNear(xy(p0.position), c + 0.5f * d(-30.0f + 60.0f * static_cast<float>(j), a), "first corner");
    expectNear(xy(p1.position), c + 0.5f * d(30.0f + 60.0f * static_cast<float>(j), a), "second corner");
    expectNear(xy(p2.position), c, "centre");
    expectNear(p0.uv, j % 2 == 0 ? A : B, "first corner's source point");
    expectNear(p1.uv, j % 2 == 0 ? B : A, "second corner's source point");
    expectNear(p2.uv, c, "the centre samples the centre");
  }
  // Wedge 0 (the upward one) shows the source unchanged; the top edge is horizontal.
  expectNear(v[0].uv, xy(v[0].position), "upward wedge unchanged");
  expectNear(v[1].uv, xy(v[1].position), "upward wedge unchanged");
  EXPECT_NEAR(v[0].position.y, v[1].position.y, kEps);
  EXPECT_NEAR(v[9].position.y, v[10].position.y, kEps);  // wedge 3, the bottom edge
  // A radius of 0.5 spans 540 pixels both across (the 90-degree corner) and up (the top edge's height
  // over the centre is r cos 30).
  EXPECT_NEAR((v[1 * 3 + 1].position.x - 0.5f) * 1920.0f, 540.0f, 1e-2f);
  EXPECT_NEAR((v[0].position.y - 0.5f) * 1080.0f, 540.0f * std::cos(glm::radians(30.0f)), 1e-2f);
}

TEST(KaleidoscopeCircle, AngleTurnsPatternAndSourceClockwise) {
  KaleidoscopeParams p = pattern(KaleidoscopePattern::Circle, 4);
  p.angle = 90;
  const auto v = build(p);
  ASSERT_EQ(v.size(), 12u);
  // Wedge 0 is centred on the right: its corners are at 45 and 135 degrees, and samples the same wedge.
  expectNear(xy(v[0].position), Vec2(0.5f) + 0.5f * d(45, 1), "corner at 45 degrees");
  expectNear(xy(v[1].position), Vec2(0.5f) + 0.5f * d(135, 1), "corner at 135 degrees");
  expectNear(v[0].uv, xy(v[0].position), "source turns with the pattern");
}

TEST(KaleidoscopeCircle, ScaleTwoSamplesAHalfSizedRegion) {
  KaleidoscopeParams p = pattern(KaleidoscopePattern::Circle, 6);
  p.scale = 2;
  p.center = Vec2(0.4f, 0.6f);
  const auto v = build(p);
  const Vec2 c = p.center;
  expectNear(v[0].uv - c, (xy(v[0].position) - c) * 0.5f, "half the offset from the centre");
  expectNear(v[1].uv - c, (xy(v[1].position) - c) * 0.5f, "half the offset from the centre");
}

// Every vertex position maps to one texture coordinate: triangles that share an edge (also across
// sector and quadrant boundaries) agree on it, so each triangle mirrors its neighbours.
void expectConsistentTextureCoordinates(const std::vector<KaleidoscopeVertex>& v) {
  std::map<std::pair<long, long>, Vec2> seen;
  for (const auto& x : v) {
    const std::pair<long, long> key{std::lround(x.position.x * 1e4f), std::lround(x.position.y * 1e4f)};
    auto [it, inserted] = seen.emplace(key, x.uv);
    if (!inserted) expectNear(x.uv, it->second, "a shared vertex has one texture coordinate");
  }
}

// Each triangle's texture coordinates are the three different source corners, in the same
// orientation as the triangle itself or mirrored.
void expectEachTriangleUsesAllCorners(const std::vector<KaleidoscopeVertex>& v, const Vec2 corners[3]) {
  for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
    int mask = 0;
    for (std::size_t k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c)
        if (glm::length(v[t + k].uv - corners[c]) < kEps) mask |= 1 << c;
    EXPECT_EQ(mask, 7) << "triangle " << t / 3;
  }
}

TEST(KaleidoscopeTriangle60, HexagonOfEquilateralTriangles) {
  for (int rings : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << rings << " rings");
    const float a = 0.75f, r = 0.5f;
    const auto v = build(pattern(KaleidoscopePattern::Triangle60Tiling, rings, a));
    ASSERT_EQ(v.size(), static_cast<std::size_t>(18 * rings * rings));
    float total = 0, farthest = 0;
    const float side = r;
    for (std::size_t t = 0; t < v.size(); t += 3) {
      total += std::abs(area(v[t].position, v[t + 1].position, v[t + 2].position, a));
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = v[t + k].position;
        const Vec3& q = v[t + (k + 1) % 3].position;
        EXPECT_NEAR(std::hypot((p.x - q.x) / a, p.y - q.y), side, 1e-4f) << "equilateral, side r";
        farthest = std::max(farthest, std::hypot((p.x - 0.5f) / a, p.y - 0.5f));
      }
    }
    const float R = static_cast<float>(rings) * r;
    EXPECT_NEAR(total, 1.5f * std::sqrt(3.0f) * R * R, 1e-4f) << "the hexagon is covered once";
    EXPECT_NEAR(farthest, R, 1e-5f) << "circumradius R r";
    expectConsistentTextureCoordinates(v);
    const Vec2 c(0.5f), corners[3] = {c, c + r * d(-30, a), c + r * d(30, a)};
    expectEachTriangleUsesAllCorners(v, corners);
  }
}

TEST(KaleidoscopeTriangle60, DrawOrderAndTheUnchangedFirstTriangle) {
  const auto v = build(pattern(KaleidoscopePattern::Triangle60Tiling, 2));
  const Vec2 c(0.5f);
  // Ring 1, sector 0: P(1,0), P(1,1), P(0,0) - the source unchanged at scale 1.
  expectNear(xy(v[0].position), c + 0.5f * d(-30, 1), "P(1, 0)");
  expectNear(xy(v[1].position), c + 0.5f * d(30, 1), "P(1, 1)");
  expectNear(xy(v[2].position), c, "P(0, 0)");
  for (int k = 0; k < 3; ++k) expectNear(v[k].uv, xy(v[k].position), "unchanged");
  // Ring 1 has one triangle per sector; ring 2 starts at triangle 6 with sector 0's outward
  // P(2,0), P(2,1), P(1,0), then its inward P(1,1), P(1,0), P(2,1) after the second outward one.
  expectNear(xy(v[18].position), c + 1.0f * d(-30, 1), "P(2, 0)");
  expectNear(xy(v[19].position), c + 0.5f * (d(-30, 1) + d(30, 1)), "P(2, 1), halfway along the edge");
  expectNear(xy(v[20].position), c + 0.5f * d(-30, 1), "P(1, 0)");
  expectNear(xy(v[21].position), c + 0.5f * (d(-30, 1) + d(30, 1)), "outward P(2, 1)");
  expectNear(xy(v[24].position), c + 0.5f * d(30, 1), "inward P(1, 1)");
  expectNear(xy(v[25].position), c + 0.5f * d(-30, 1), "inward P(1, 0)");
  expectNear(xy(v[26].position), c + 0.5f * (d(-30, 1) + d(30, 1)), "inward P(2, 1)");
}

TEST(KaleidoscopeTriangle90, SquareOfRightIsoscelesTriangles) {
  for (int rings : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << rings << " rings");
    const float a = 0.6f, r = 0.25f;
    KaleidoscopeParams p = pattern(KaleidoscopePattern::Triangle90Tiling, rings, a);
    p.radius = r;
    const auto v = build(p);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(24 * rings * rings));
    float total = 0, maxX = 0, maxY = 0;
    for (std::size_t t = 0; t < v.size(); t += 3) {
      const float tri = std::abs(area(v[t].position, v[t + 1].position, v[t + 2].position, a));
      EXPECT_NEAR(tri, 0.5f * r * r, 1e-5f) << "half a cell";
      total += tri;
      for (int k = 0; k < 3; ++k) {
        maxX = std::max(maxX, std::abs(v[t + k].position.x - 0.5f) / a);
        maxY = std::max(maxY, std::abs(v[t + k].position.y - 0.5f));
      }
    }
    const float half = static_cast<float>(rings) * r;
    EXPECT_NEAR(total, 4 * half * half, 1e-4f) << "the square is covered once";
    EXPECT_NEAR(maxX, half, 1e-5f);
    EXPECT_NEAR(maxY, half, 1e-5f);
    expectConsistentTextureCoordinates(v);
    const Vec2 c(0.5f), corners[3] = {c + r * std::sqrt(2.0f) * d(45, a), c + r * d(0, a), c};
    expectEachTriangleUsesAllCorners(v, corners);
  }
}

TEST(KaleidoscopeTriangle90, SecondTriangleOfRingOneShowsTheSourceUnchanged) {
  KaleidoscopeParams p = pattern(KaleidoscopePattern::Triangle90Tiling, 1);
  p.angle = 20;
  const auto v = build(p);
  for (int k = 3; k < 6; ++k) expectNear(v[k].uv, xy(v[k].position), "triangle 1 is the source region");
  // Its right angle sits at T1 = c + r d(angle), the middle of the cell's upper edge.
  expectNear(xy(v[3].position), Vec2(0.5f) + 0.5f * d(20, 1), "G(0, 1)");
}

}  // namespace
}  // namespace game
