// Casts against single shapes: a table of rays and lines with their expected first hits, then
// sweeps that aim at every vertex and start on every edge of an irregular polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/physics2d/Shape2D.h"

namespace pl {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kRoot2 = std::sqrt(2.0f);

// The 2 x 2 square with a corner at the origin, counter-clockwise from (0, 0): its first edge is
// the bottom one, which matters only where two edges face a ray equally.
Shape2D square() { return Shape2D::polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}); }
// The same square given clockwise: outward normals must not depend on the winding.
Shape2D squareClockwise() { return Shape2D::polygon({{0, 0}, {0, 2}, {2, 2}, {2, 0}}); }
// A U open at the top: the notch is x in [1, 2], y in [1, 3].
Shape2D cup() { return Shape2D::polygon({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}); }
// A frame: the 4 x 4 square with the square [1, 3] x [1, 3] cut out.
Shape2D frame() {
  return Shape2D::polygon(
      std::vector<std::vector<Vec2>>{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}});
}
Shape2D tent() { return Shape2D::edgeChain({{0, 0}, {1, 1}, {2, 0}}); }
Shape2D flatChain() { return Shape2D::edgeChain({{0, 0}, {1, 0}, {2, 0}}); }
Shape2D segment() { return Shape2D::edgeChain({{0, 0}, {2, 0}}); }
Shape2D closedSquareChain() { return Shape2D::edgeChain({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true); }
Shape2D unitCircleAt5() { return Shape2D::circle(1.0f, {5, 0}); }

struct CastCase {
  std::string name;
  Shape2D shape;
  Affine2 transform;
  Vec2 origin;
  Vec2 direction;     // any length
  float maxDistance;  // kInf for rays
  std::optional<ShapeHit2D> expected;
};

ShapeHit2D hitAt(float distance, Vec2 point, Vec2 normal) { return {distance, point, normal}; }

std::ostream& operator<<(std::ostream& os, const CastCase& c) { return os << c.name; }

class ShapeCast : public ::testing::TestWithParam<CastCase> {};

TEST_P(ShapeCast, FirstHit) {
  const CastCase& c = GetParam();
  ASSERT_EQ(c.shape.problem(), "");
  WorldShape2D world;
  world.rebuild(c.shape, c.transform);
  const CastRay2D ray{c.origin, glm::normalize(c.direction), c.maxDistance};
  ShapeHit2D hit;
  const bool got = world.cast(ray, hit);
  ASSERT_EQ(got, c.expected.has_value());
  if (!got) return;
  EXPECT_NEAR(hit.distance, c.expected->distance, 1e-5f);
  EXPECT_NEAR(hit.point.x, c.expected->point.x, 1e-5f);
  EXPECT_NEAR(hit.point.y, c.expected->point.y, 1e-5f);
  EXPECT_NEAR(hit.normal.x, c.expected->normal.x, 1e-5f);
  EXPECT_NEAR(hit.normal.y, c.expected->normal.y, 1e-5f);
}

const Vec2 kDiag(1 / kRoot2, 1 / kRoot2);

INSTANTIATE_TEST_SUITE_P(
    Table, ShapeCast,
    ::testing::Values(
        // Faces.
        CastCase{"square_left_face", square(), {}, {-1, 1}, {1, 0}, kInf, hitAt(1, {0, 1}, {-1, 0})},
        CastCase{"square_clockwise_left_face", squareClockwise(), {}, {-1, 1}, {1, 0}, kInf, hitAt(1, {0, 1}, {-1, 0})},
        CastCase{"square_top_face_from_above", square(), {}, {1, 5}, {0, -3}, kInf, hitAt(3, {1, 2}, {0, 1})},
        CastCase{"square_missed_behind", square(), {}, {-1, 1}, {-1, 0}, kInf, std::nullopt},
        // Vertices: the ray meets the corner once; the edge facing it more squarely names the normal.
        CastCase{"square_corner_head_on_tie", square(), {}, {-1, -1}, {1, 1}, kInf, hitAt(kRoot2, {0, 0}, {0, -1})},
        CastCase{"square_corner_steep", square(), {}, {-2, -1}, {2, 1}, kInf, hitAt(std::sqrt(5.0f), {0, 0}, {-1, 0})},
        CastCase{"square_corner_grazed", square(), {}, {0, 4}, {1, -1}, kInf, hitAt(2 * kRoot2, {2, 2}, {0, 1})},
        CastCase{"tent_apex_from_above", tent(), {}, {1, 3}, {0, -1}, kInf, hitAt(2, {1, 1}, Vec2(-1, 1) / kRoot2)},
        CastCase{
            "flat_chain_inner_vertex_from_above", flatChain(), {}, {1, 1}, {0, -1}, kInf, hitAt(1, {1, 0}, {0, 1})},
        CastCase{
            "flat_chain_inner_vertex_from_below", flatChain(), {}, {1, -1}, {0, 1}, kInf, hitAt(1, {1, 0}, {0, -1})},
        // Along the first edge: the normal is that edge's left side (the other edge is met later).
        CastCase{"chain_end_vertex_collinear",
                 tent(),
                 {},
                 {-1, -1},
                 {1, 1},
                 kInf,
                 hitAt(kRoot2, {0, 0}, Vec2(-1, 1) / kRoot2)},
        // Parallel to an edge: offset misses, collinear touches where the edge begins.
        CastCase{"square_parallel_above_top", square(), {}, {-1, 3}, {1, 0}, kInf, std::nullopt},
        CastCase{"segment_parallel_below", segment(), {}, {-1, -0.5f}, {1, 0}, kInf, std::nullopt},
        CastCase{"square_along_bottom_edge", square(), {}, {-1, 0}, {1, 0}, kInf, hitAt(1, {0, 0}, {-1, 0})},
        CastCase{"segment_collinear_from_outside", segment(), {}, {-1, 0}, {1, 0}, kInf, hitAt(1, {0, 0}, {0, 1})},
        CastCase{"segment_collinear_pointing_away", segment(), {}, {-1, 0}, {-1, 0}, kInf, std::nullopt},
        // Starting on an edge: distance 0 whichever way the ray points.
        CastCase{"square_on_edge_inwards", square(), {}, {1, 0}, {0, 1}, kInf, hitAt(0, {1, 0}, {0, -1})},
        CastCase{"square_on_edge_outwards", square(), {}, {1, 0}, {0, -1}, kInf, hitAt(0, {1, 0}, {0, -1})},
        CastCase{"square_on_edge_along_it", square(), {}, {1, 0}, {1, 0}, kInf, hitAt(0, {1, 0}, {0, -1})},
        CastCase{"square_on_corner", square(), {}, {2, 2}, {1, 3}, kInf, hitAt(0, {2, 2}, {1, 0})},
        CastCase{"segment_on_edge_upwards", segment(), {}, {0.5f, 0}, {0, 1}, kInf, hitAt(0, {0.5f, 0}, {0, -1})},
        CastCase{"segment_on_edge_along_it", segment(), {}, {0.5f, 0}, {-1, 0}, kInf, hitAt(0, {0.5f, 0}, {0, 1})},
        CastCase{"segment_on_end_point", segment(), {}, {2, 0}, {1, 1}, kInf, hitAt(0, {2, 0}, {0, -1})},
        // Inside: filled shapes report the origin; an edge chain has no inside.
        CastCase{"square_from_inside", square(), {}, {1, 1}, {1, 0}, kInf, hitAt(0, {1, 1}, {-1, 0})},
        CastCase{"closed_chain_from_inside", closedSquareChain(), {}, {1, 1}, {1, 0}, kInf, hitAt(1, {2, 1}, {-1, 0})},
        CastCase{"frame_from_the_hole", frame(), {}, {2, 2}, {1, 0}, kInf, hitAt(1, {3, 2}, {-1, 0})},
        CastCase{"frame_from_the_ring", frame(), {}, {0.5f, 2}, {1, 0}, kInf, hitAt(0, {0.5f, 2}, {-1, 0})},
        CastCase{"frame_across_the_hole_from_outside", frame(), {}, {2, 6}, {0, -1}, kInf, hitAt(2, {2, 4}, {0, 1})},
        // Concave: the ray drops into the notch and meets its floor.
        CastCase{"cup_into_the_notch", cup(), {}, {1.5f, 5}, {0, -1}, kInf, hitAt(4, {1.5f, 1}, {0, 1})},
        CastCase{"cup_notch_wall_from_inside_notch", cup(), {}, {1.5f, 2}, {1, 0}, kInf, hitAt(0.5f, {2, 2}, {-1, 0})},
        // Lines: both ends included, nothing beyond the end.
        CastCase{"line_short_of_face", square(), {}, {-1, 1}, {1, 0}, 0.5f, std::nullopt},
        CastCase{"line_ending_on_face", square(), {}, {-1, 1}, {1, 0}, 1.0f, hitAt(1, {0, 1}, {-1, 0})},
        CastCase{"line_through_square", square(), {}, {-1, 1}, {1, 0}, 4.0f, hitAt(1, {0, 1}, {-1, 0})},
        // Circles.
        CastCase{"circle_head_on", unitCircleAt5(), {}, {0, 0}, {1, 0}, kInf, hitAt(4, {4, 0}, {-1, 0})},
        CastCase{"circle_tangent", unitCircleAt5(), {}, {0, 1}, {1, 0}, kInf, hitAt(5, {5, 1}, {0, 1})},
        CastCase{"circle_passed_above", unitCircleAt5(), {}, {0, 1.01f}, {1, 0}, kInf, std::nullopt},
        CastCase{"circle_from_inside", unitCircleAt5(), {}, {5, 0.5f}, {0, 1}, kInf, hitAt(0, {5, 0.5f}, {0, -1})},
        CastCase{"circle_line_short", unitCircleAt5(), {}, {0, 0}, {1, 0}, 3.0f, std::nullopt},
        // Transformed shapes: a box turned 45 degrees about its centre at (10, 0) is a diamond
        // whose left corner is at 10 - sqrt(2); a circle scaled by 2 and 3 has radius 3.
        CastCase{"diamond_lower_left_face",
                 Shape2D::box({2, 2}),
                 Affine2::trs({10, 0}, 45),
                 Vec2(10 - kRoot2 / 2 - 3, -kRoot2 / 2 - 3),
                 {1, 1},
                 kInf,
                 hitAt(3 * kRoot2, {10 - kRoot2 / 2, -kRoot2 / 2}, Vec2(-1, -1) / kRoot2)},
        CastCase{"diamond_left_corner",
                 Shape2D::box({2, 2}),
                 Affine2::trs({10, 0}, 45),
                 {0, 0.5f},
                 Vec2(10 - kRoot2, -0.5f),
                 kInf,
                 hitAt(std::sqrt((10 - kRoot2) * (10 - kRoot2) + 0.25f), {10 - kRoot2, 0}, Vec2(-1, 1) / kRoot2)},
        CastCase{"box_offset_and_scaled",
                 Shape2D::box({1, 1}, {1, 0}),
                 Affine2::trs({0, 0}, 0, {2, 2}),
                 {-5, 0},
                 {1, 0},
                 kInf,
                 hitAt(6, {1, 0}, {-1, 0})},
        CastCase{"circle_scaled",
                 Shape2D::circle(1),
                 Affine2::trs({0, 10}, 0, {2, 3}),
                 {0, 0},
                 {0, 1},
                 kInf,
                 hitAt(7, {0, 7}, {0, -1})},
        CastCase{"mirrored_square_normals_stay_outward",
                 square(),
                 Affine2::trs({0, 0}, 0, {-1, 1}),
                 {1, 1},
                 {-1, 0},
                 kInf,
                 hitAt(1, {0, 1}, {1, 0})},
        CastCase{"diagonal_into_corner_of_chain",
                 closedSquareChain(),
                 {},
                 {1, 1},
                 kDiag,
                 kInf,
                 hitAt(kRoot2, {2, 2}, {-1, 0})}),
    [](const ::testing::TestParamInfo<CastCase>& info) { return info.param.name; });

// An irregular convex heptagon away from the origin, so that vertices and edge points are not
// exactly representable and every test leans on the tolerance and the shared-vertex logic.
std::vector<Vec2> heptagon() {
  std::vector<Vec2> pts;
  for (int i = 0; i < 7; ++i) {
    const float a = 0.3f + i * (2.0f * 3.14159265f / 7.0f) + 0.05f * (i % 3);
    pts.push_back(Vec2(37.3f, -12.9f) + Vec2(std::cos(a), std::sin(a)) * (3.0f + 0.4f * (i % 2)));
  }
  return pts;
}

TEST(ShapeCastSweep, RaysAimedAtEveryVertexHitIt) {
  const auto pts = heptagon();
  WorldShape2D poly, chain;
  poly.rebuild(Shape2D::polygon(pts), {});
  chain.rebuild(Shape2D::edgeChain(pts, true), {});
  const Vec2 centre(37.3f, -12.9f);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // From straight outside the vertex, and from directions that graze it along each neighbour.
    const Vec2 v = pts[i];
    const Vec2 out = glm::normalize(v - centre);
    const Vec2 sources[] = {v + out * 5.0f, v + (v - pts[(i + 1) % 7]) * 2.0f, v + (v - pts[(i + 6) % 7]) * 2.0f};
    for (const Vec2& from : sources) {
      SCOPED_TRACE("vertex " + std::to_string(i));
      const CastRay2D ray{from, glm::normalize(v - from), kInf};
      for (const WorldShape2D* shape : {&poly, &chain}) {
        ShapeHit2D hit;
        ASSERT_TRUE(shape->cast(ray, hit));
        EXPECT_NEAR(hit.distance, glm::length(v - from), 1e-4f);
        EXPECT_NEAR(glm::length(hit.point - v), 0.0f, 1e-4f);
        EXPECT_LE(glm::dot(hit.normal, ray.direction), 1e-6f);  // faces the ray
      }
    }
  }
}

TEST(ShapeCastSweep, RaysStartingOnEveryEdgeReportZero) {
  const auto pts = heptagon();
  WorldShape2D poly, chain;
  poly.rebuild(Shape2D::polygon(pts), {});
  chain.rebuild(Shape2D::edgeChain(pts, true), {});
  const Vec2 dirs[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.6f, 0.8f}, {-0.8f, 0.6f}};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i];
    const Vec2 b = pts[(i + 1) % 7];
    for (float u : {0.0f, 0.1f, 1.0f / 3.0f, 0.5f, 0.77f, 1.0f}) {
      const Vec2 o = a + (b - a) * u;
      for (const Vec2& d : dirs) {
        SCOPED_TRACE("edge " + std::to_string(i) + " at " + std::to_string(u));
        for (const WorldShape2D* shape : {&poly, &chain}) {
          ShapeHit2D hit;
          ASSERT_TRUE(shape->cast({o, d, kInf}, hit));
          EXPECT_EQ(hit.distance, 0.0f);
          EXPECT_EQ(hit.point, o);
        }
      }
    }
  }
}

TEST(ShapeCastSweep, LinesAcrossSharedVerticesOfAFanNeverSlipThrough) {
  // A fan of thin triangles around a centre: many rays cross the shared spokes exactly at a
  // vertex or within rounding of one. Each ray from outside towards the centre must stop at the
  // fan's rim, never at the centre behind it.
  std::vector<Vec2> rim;
  for (int i = 0; i < 64; ++i) {
    const float a = i * (2.0f * 3.14159265f / 64.0f);
    rim.push_back(Vec2(std::cos(a), std::sin(a)) * 4.0f + Vec2(-20.5f, 7.25f));
  }
  WorldShape2D chain;
  chain.rebuild(Shape2D::edgeChain(rim, true), {});
  for (int i = 0; i < 64; ++i) {
    const Vec2 from = (rim[i] - Vec2(-20.5f, 7.25f)) * 3.0f + Vec2(-20.5f, 7.25f);
    const Vec2 d = glm::normalize(rim[i] - from);
    ShapeHit2D hit;
    ASSERT_TRUE(chain.cast({from, d, kInf}, hit)) << i;
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f) << i;
  }
}

TEST(Shape2DProblem, NamesWhatIsWrong) {
  EXPECT_EQ(Shape2D::polygon({{0, 0}, {1, 0}, {0, 1}}).problem(), "");
  EXPECT_NE(Shape2D::polygon({{0, 0}, {1, 0}}).problem(), "");
  EXPECT_NE(Shape2D::polygon(std::vector<std::vector<Vec2>>{{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}}}).problem(), "");
  EXPECT_NE(Shape2D::edgeChain({{0, 0}}).problem(), "");
  EXPECT_NE(Shape2D::box({-1, 1}).problem(), "");
  EXPECT_NE(Shape2D::circle(-1).problem(), "");
  EXPECT_NE(Shape2D::polygon({{0, 0}, {NAN, 0}, {0, 1}}).problem(), "");
}

TEST(Shape2DRebuild, NonFinitePlacementIsNeverHit) {
  WorldShape2D w;
  const CastRay2D ray{{-5, 0}, {1, 0}, kInf};
  ShapeHit2D hit;
  for (const Shape2D& s : {square(), segment(), unitCircleAt5(), Shape2D::box({1, 1})}) {
    w.rebuild(s, Affine2::trs({NAN, 0}, 0));
    EXPECT_FALSE(w.cast(ray, hit));
    w.rebuild(s, Affine2::trs({0, 0}, 0, {INFINITY, 1}));
    EXPECT_FALSE(w.cast(ray, hit));
    w.rebuild(s, Affine2::trs({-1, 0}, 0));  // usable again once placed properly
    EXPECT_TRUE(w.cast(ray, hit));
  }
}

TEST(Shape2DRebuild, RepeatedPointsAddNoEdge) {
  WorldShape2D w;
  w.rebuild(Shape2D::polygon({{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}), {});
  EXPECT_EQ(w.edges().size(), 4u);
  ShapeHit2D hit;
  ASSERT_TRUE(w.cast({{3, 0}, {-1, 0}, kInf}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 1.0f);
  EXPECT_FALSE(std::isnan(hit.normal.x));
}

}  // namespace
}  // namespace pl
