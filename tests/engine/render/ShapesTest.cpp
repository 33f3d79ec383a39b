/*
 * Checks the shape builders by measuring the meshes they produce rather than comparing vertex
 * lists. Triangle counts show how an outline was divided, and the summed triangle area shows
 * whether it was covered. Polygons run as a parameterised suite, while polylines, discs and
 * rounded rectangles have tests of their own. Input too small to enclose anything must give an
 * empty mesh.
 */
#include <gtest/gtest.h>

#include "engine/render/Shapes.h"

namespace pl {
namespace {

// Adds half the absolute cross product of two edges for each triangle, ignoring z. Winding
// therefore does not matter, but overlapping triangles count twice, so a triangulation that spills
// over a concave corner gives too large a sum.
float area(const Mesh& m) {
  float a = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 p = m.positions[m.indices[i]], q = m.positions[m.indices[i + 1]], r = m.positions[m.indices[i + 2]];
    a += std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * 0.5f;
  }
  return a;
}

struct PolygonCase {
  const char* name;
  std::vector<Vec2> points;
  float area;
};
class Polygons : public ::testing::TestWithParam<PolygonCase> {};

// A simple polygon of n corners splits into n - 2 triangles, so the five-cornered notched case
// needs 3.
TEST_P(Polygons, TriangulateIntoNMinusTwoTrianglesCoveringTheArea) {
  Mesh m;
  buildPolygon(GetParam().points, Color32{1, 2, 3, 4}, m);
  EXPECT_EQ(m.triangleCount(), GetParam().points.size() - 2);
  EXPECT_NEAR(area(m), GetParam().area, 1e-4f);
  EXPECT_EQ(m.colors.size(), m.positions.size());
}

// The areas are worked out by hand: the L is 3 * 1 + 1 * 2 = 5, and the notched square is 16 less
// a triangle of base 4 and height 3, so 16 - 6 = 10.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Polygons,
    ::testing::Values(PolygonCase{"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
                      PolygonCase{"clockwise square", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4},
                      PolygonCase{"L (concave)", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
                      // A square with a notch cut from the top: the ear test must skip the reflex corner.
                      PolygonCase{"notched", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, 10}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "L (concave)" becomes
      // "L__concave_".
      std::string n = info.param.name;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(Shapes, PolylineHasAQuadPerSegmentOfTheGivenWidth) {
  Mesh open, closed;
  const std::vector<Vec2> pts = {{0, 0}, {4, 0}, {4, 3}};
  buildPolyline(pts, 0.5f, false, Color32{}, open);
  buildPolyline(pts, 0.5f, true, Color32{}, closed);
  EXPECT_EQ(open.triangleCount(), 4u);
  EXPECT_EQ(closed.triangleCount(), 6u);
  // A straight open line of length 4 and width 0.5 covers 2 square units exactly.
  Mesh straight;
  buildPolyline({{0, 0}, {4, 0}}, 0.5f, false, Color32{}, straight);
  EXPECT_NEAR(area(straight), 2.0f, 1e-5f);
  // The mitre at the right-angle corner reaches half the width along both axes.
  EXPECT_NEAR(open.positions[2].x, 4 - 0.25f, 1e-5f);
  EXPECT_NEAR(open.positions[2].y, 0.25f, 1e-5f);
}

TEST(Shapes, SharpTurnsCutTheMitre) {
  Mesh m;
  buildPolyline({{0, 0}, {10, 0}, {0, 0.1f}}, 1.0f, false, Color32{}, m);
  for (const Vec3& p : m.positions) EXPECT_LT(glm::length(Vec2(p) - Vec2(10, 0)), 10.0f + 2.01f);
  // With width 1 a half-width is 0.5, so the limit is 4 * 0.5 = 2. An uncut mitre at this near
  // reversal would reach far beyond it.
  EXPECT_LE(glm::length(Vec2(m.positions[2]) - Vec2(10, 0)), 2.0f + 1e-4f) << "at most four half-widths";
}

TEST(Shapes, DiscAndRoundedRectApproachTheirAreas) {
  Mesh disc, rect;
  buildDisc(1.0f, 256, Color32{}, disc);
  EXPECT_NEAR(area(disc), 3.14159f, 1e-3f);
  // The same mesh is filled again, so a count of 3 also shows that the 256-segment disc was
  // replaced.
  buildDisc(1.0f, 1, Color32{}, disc);
  EXPECT_EQ(disc.triangleCount(), 3u) << "at least a triangle";
  buildRoundedRect({4, 2}, 0.5f, 32, Color32{}, rect);
  // Each rounded corner loses a square of side r less a quarter disc, (1 - pi/4) * r * r. Four
  // corners at r = 0.5 take about 0.21 from the full 4 * 2.
  EXPECT_NEAR(area(rect), 8 - (1 - 3.14159f / 4) * 4 * 0.25f, 1e-3f);
  buildRoundedRect({4, 2}, 9.0f, 32, Color32{}, rect);  // radius clamped to half the short side
  EXPECT_NEAR(area(rect), 8 - (1 - 3.14159f / 4) * 4 * 1.0f, 2e-3f);
}

TEST(Shapes, DegenerateInputGivesNoTriangles) {
  // One mesh serves all three calls: two corners, a single point, and a line of no width.
  Mesh m;
  buildPolygon({{0, 0}, {1, 1}}, Color32{}, m);
  EXPECT_EQ(m.triangleCount(), 0u);
  buildPolyline({{0, 0}}, 1.0f, false, Color32{}, m);
  EXPECT_EQ(m.triangleCount(), 0u);
  buildPolyline({{0, 0}, {1, 0}}, 0.0f, false, Color32{}, m);
  EXPECT_EQ(m.triangleCount(), 0u);
}

}  // namespace
}  // namespace pl
