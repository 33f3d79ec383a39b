/*
 * Tests how weighted shape offsets are blended into a separate output mesh, and how a mesh
 * recomputes its normals and copies itself. The blending tests start from one small quad, pass it
 * with a list of weights to applyBlendShapes and compare the mesh that comes back. Weights are
 * percentages, so 100 applies a target in full. Two tests reuse the output mesh for a second call,
 * so each result has to be computed from the base and not from the previous output.
 */
#include <gtest/gtest.h>

#include "engine/render/BlendShapes.h"

namespace pl {
namespace {

// A unit quad with two targets: "lift" raises the top edge by 2, "widen" moves the right edge by 4.
Mesh quad() {
  Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.normals.assign(4, Vec3(0, 0, -1));
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.indices = {0, 1, 2, 0, 2, 3};
  m.blendShapes.push_back({"lift", {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 2, 0}}, {}});
  m.blendShapes.push_back({"widen", {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}}, {}});  // short: vertex 3 stays
  return m;
}

struct Case {
  std::vector<float> weights;
  Vec3 topRight;  // vertex 2
  Vec3 topLeft;   // vertex 3
};
class Blending : public ::testing::TestWithParam<Case> {};

TEST_P(Blending, WeightsScaleOffsetsAndAdd) {
  const Mesh base = quad();
  Mesh out;
  applyBlendShapes(base, GetParam().weights, out);
  ASSERT_EQ(out.positions.size(), 4u);
  EXPECT_EQ(out.positions[2], GetParam().topRight);
  EXPECT_EQ(out.positions[3], GetParam().topLeft);
  EXPECT_EQ(out.positions[0], Vec3(0, 0, 0));
  EXPECT_EQ(out.indices, base.indices);
  EXPECT_EQ(out.uvs, base.uvs);
}

// Worked example for {50, 25}: vertex 2 starts at (1,1,0), gains half of "lift" (0,1,0) and a
// quarter of "widen" (1,0,0), and lands on (2,2,0). Vertex 3 has no "widen" offset, so it gets the
// half lift alone and ends at (0,2,0).
INSTANTIATE_TEST_SUITE_P(BlendShapes, Blending,
                         ::testing::Values(Case{{}, {1, 1, 0}, {0, 1, 0}},  // no weights: base
                                           Case{{0, 0}, {1, 1, 0}, {0, 1, 0}},
                                           Case{{100}, {1, 3, 0}, {0, 3, 0}},  // missing weight = 0
                                           Case{{50, 0}, {1, 2, 0}, {0, 2, 0}},
                                           Case{{50, 25}, {2, 2, 0}, {0, 2, 0}},           // both add
                                           Case{{-50, 0}, {1, 0, 0}, {0, 0, 0}},           // negative pulls back
                                           Case{{100, 100, 100}, {5, 3, 0}, {0, 3, 0}}));  // extra weight ignored

TEST(BlendShapes, RepeatedFramesDoNotAccumulateAndBumpTheVersion) {
  const Mesh base = quad();
  Mesh out;
  applyBlendShapes(base, {100, 0}, out);
  const auto v1 = out.version();
  // Same weights into the same output: if offsets were added to what it already holds, vertex 2
  // would reach y = 5 instead of 3.
  applyBlendShapes(base, {100, 0}, out);
  EXPECT_EQ(out.positions[2], Vec3(1, 3, 0));
  EXPECT_GT(out.version(), v1) << "the renderer re-uploads only when the version moves";
  EXPECT_EQ(base.positions[2], Vec3(1, 1, 0)) << "the base mesh is left alone";
}

TEST(BlendShapes, NormalDeltasAreBlendedAndRenormalised) {
  Mesh base = quad();
  base.blendShapes[0].deltaNormals.assign(4, Vec3(0, 2, 1));  // (0,0,-1) + (0,2,1) = (0,2,0) at 100
  Mesh out;
  applyBlendShapes(base, {100}, out);
  EXPECT_NEAR(out.normals[0].y, 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(out.normals[1]), 1.0f, 1e-5f);
  // The output still holds the normals of the first call. Blending from those instead of the base
  // normals would give y of about 0.970, not 0.894.
  applyBlendShapes(base, {50}, out);  // (0,1,-0.5) normalised
  EXPECT_NEAR(out.normals[0].y, 1.0f / std::sqrt(1.25f), 1e-5f);
}

TEST(Mesh, RecalculatedNormalsFollowTheWindingAndSmoothSharedVertices) {
  Mesh m;
  // A roof of two faces (two triangles each) sharing the ridge 1-2. Ridge vertices sum the normals
  // of the three equal-area triangles they touch: (-1,1,0) + 2 * (1,1,0) at vertex 1.
  m.positions = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}};
  m.indices = {0, 2, 1, 0, 3, 2, 1, 2, 5, 1, 5, 4};
  m.recalculateNormals();
  ASSERT_EQ(m.normals.size(), 6u);
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR(m.normals[0].x, -s, 1e-5f);
  EXPECT_NEAR(m.normals[0].y, s, 1e-5f);
  EXPECT_NEAR(m.normals[4].x, s, 1e-5f);
  // Vertex 1 sums to (1,3,0), of length sqrt(10). Vertex 2 touches two left triangles and one
  // right one, so its sum is (-1,3,0) and x changes sign.
  const float r = 1.0f / std::sqrt(10.0f);
  EXPECT_NEAR(m.normals[1].x, r, 1e-5f);
  EXPECT_NEAR(m.normals[1].y, 3 * r, 1e-5f);
  EXPECT_NEAR(m.normals[2].x, -r, 1e-5f);
}

TEST(Mesh, CopiesNeverShareTheGpuSlot) {
  Mesh a;
  a.gpuSlot().state = std::make_shared<int>(1);
  Mesh b = a;
  EXPECT_FALSE(b.gpuSlot().state);
  b = a;
  EXPECT_FALSE(b.gpuSlot().state);
  EXPECT_TRUE(a.gpuSlot().state);
}

}  // namespace
}  // namespace pl
