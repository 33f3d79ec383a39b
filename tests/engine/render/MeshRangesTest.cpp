// Which parts of a mesh's index list a camera sends (Mesh::rangesSeenFrom), by its eye and view, and how
// far its eye is from a mesh (ViewReach).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

// Math.h first: it sets glm's configuration for every glm header after it.
#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>

namespace pl {
namespace {

// 18 indices, six triangles (their vertices do not matter here): triangles 1 and 2 look along
// +x from x = 2 and on, triangle 4 along -y from y = 3 and below, triangle 5 is anywhere in the
// box x 10..12; triangles 0 and 3 are in no range.
Mesh rangedMesh() {
  Mesh m;
  m.positions.assign(3, Vec3(0.0f));
  m.indices.assign(18, 0);
  m.cullRanges = {{3, 6, {1, 0, 0}, 2.0f, {}},
                  {12, 3, {0, -1, 0}, -3.0f, {}},
                  {15, 3, Vec3(0.0f), 0.0f, Bounds{{10, 0, 0}, {12, 1, 1}}}};
  return m;
}

struct EyeCase {
  const char* what;
  Vec4 eye;
  std::vector<IndexRange> sent;  // with a view that holds the box
};

class MeshRangesByEye : public ::testing::TestWithParam<EyeCase> {};

TEST_P(MeshRangesByEye, LeaveOutTheRangesTheEyeIsBehind) {
  const EyeCase& c = GetParam();
  const Mesh m = rangedMesh();
  std::vector<IndexRange> got;
  m.rangesSeenFrom(c.eye, nullptr, got);
  EXPECT_EQ(got, c.sent) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeshRangesByEye,
    ::testing::Values(EyeCase{"in front of both", {5, 0, 0, 1}, {{0, 18}}},
                      EyeCase{"behind the +x plane", {1, 0, 0, 1}, {{0, 3}, {9, 9}}},
                      EyeCase{"on the +x plane: the faces are edge-on", {2, 0, 0, 1}, {{0, 3}, {9, 9}}},
                      EyeCase{"behind the -y plane", {5, 4, 0, 1}, {{0, 12}, {15, 3}}},
                      EyeCase{"behind both", {0, 5, 0, 1}, {{0, 3}, {9, 3}, {15, 3}}},
                      // An eye at w 2 is the point (2.5, 0, 0): in front of x = 2.
                      EyeCase{"a scaled point", {5, 0, 0, 2}, {{0, 18}}},
                      // From infinitely far, the offsets no longer count: only the directions.
                      EyeCase{"infinitely far along +x", {1, 0, 0, 0}, {{0, 12}, {15, 3}}},
                      EyeCase{"infinitely far along -y", {0, -1, 0, 0}, {{0, 3}, {9, 9}}},
                      EyeCase{"infinitely far along +y", {0, 1, 0, 0}, {{0, 3}, {9, 3}, {15, 3}}}),
    [](const ::testing::TestParamInfo<EyeCase>& info) { return "case" + std::to_string(info.index); });

TEST(MeshRanges, RangesWhoseBoxIsOutsideTheViewAreLeftOut) {
  const Mesh m = rangedMesh();
  CameraView v;  // orthographic at z = -10 looking along +z, 5 each way on a square target
  v.pixelRect = FloatRect{0, 0, 100, 100};
  const Frustum view(v.projectionMatrix() * v.viewMatrix());
  std::vector<IndexRange> got;
  m.rangesSeenFrom({5, 0, 0, 1}, &view, got);
  EXPECT_EQ(got, (std::vector<IndexRange>{{0, 15}})) << "the box at x 10..12 is outside";
  got.clear();
  const Frustum moved(v.projectionMatrix() * v.viewMatrix() * glm::translate(Mat4(1.0f), Vec3(-8, 0, 0)));
  m.rangesSeenFrom({5, 0, 0, 1}, &moved, got);
  EXPECT_EQ(got, (std::vector<IndexRange>{{0, 18}})) << "moved 8 to the left, it is in view";
}

TEST(MeshRanges, RangesWhollyBeyondTheReachAreLeftOut) {
  const Mesh m = rangedMesh();  // the box range spans x 10..12, y and z 0..1
  struct Case {
    const char* what;
    Mat4 model;
    float distance;
    bool boxShows;
  };
  const Mat4 turned = glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 0, 1));  // x to y
  for (const Case& c :
       {Case{"its near side within the reach", Mat4(1.0f), 10.5f, true},
        Case{"its near side just out of reach", Mat4(1.0f), 9.5f, false},
        Case{"moved 5 nearer", glm::translate(Mat4(1.0f), Vec3(-5, 0, 0)), 5.5f, true},
        Case{"turned onto the y axis", turned, 10.5f, true}, Case{"turned, out of reach", turned, 9.5f, false},
        Case{"scaled to half", glm::scale(Mat4(1.0f), Vec3(0.5f)), 5.5f, true},
        Case{"scaled to half, out of reach", glm::scale(Mat4(1.0f), Vec3(0.5f)), 4.5f, false}}) {
    const ViewReach reach{c.model, Vec3(0.0f), c.distance};
    std::vector<IndexRange> got;
    m.rangesSeenFrom({5, 0, 0, 1}, nullptr, got, &reach);
    const std::vector<IndexRange> want =
        c.boxShows ? std::vector<IndexRange>{{0, 18}} : std::vector<IndexRange>{{0, 15}};
    EXPECT_EQ(got, want) << c.what;
  }
  EXPECT_FALSE((ViewReach{Mat4(1.0f), Vec3(0.0f), 1e9f}.reaches(Bounds{}))) << "an empty box reaches nothing";
}

TEST(ViewReach, TheNearestDistanceIsMeasuredToTheWorldBox) {
  const Bounds box{{1, -1, -1}, {3, 1, 1}};  // x 1..3 before an eye at the origin
  const Mat4 turned = glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 0, 1));  // x to y
  struct Case {
    const char* what;
    Mat4 model;
    Vec3 eye;
    float distanceSq;
  };
  for (const Case& c :
       {Case{"straight ahead", Mat4(1.0f), Vec3(0.0f), 1},
        Case{"off to a corner", Mat4(1.0f), Vec3(0, 3, 4), 1 + 4 + 9}, Case{"inside", Mat4(1.0f), Vec3(2, 0, 0), 0},
        Case{"moved 4 along x", glm::translate(Mat4(1.0f), Vec3(4, 0, 0)), Vec3(0.0f), 25},
        Case{"scaled twice", glm::scale(Mat4(1.0f), Vec3(2.0f)), Vec3(0.0f), 4},
        Case{"turned onto the y axis", turned, Vec3(0, -2, 0), 9}}) {
    const ViewReach reach{c.model, c.eye, 0.0f};
    EXPECT_NEAR(reach.nearestDistanceSq(box), c.distanceSq, 1e-4f) << c.what;
  }
  EXPECT_EQ((ViewReach{}.nearestDistanceSq(Bounds{})), std::numeric_limits<float>::infinity())
      << "an empty box has no point near";
}

TEST(MeshRanges, AppendAfterWhatIsThereAndStopAtTheEndOfTheIndices) {
  Mesh m = rangedMesh();
  m.indices.resize(14);  // the -y range is cut short, the box range is gone
  std::vector<IndexRange> got{{0, 3}};
  m.rangesSeenFrom({5, 0, 0, 1}, nullptr, got);
  EXPECT_EQ(got, (std::vector<IndexRange>{{0, 3}, {0, 14}})) << "a range already there is not merged with";
  Mesh plain;
  plain.indices.assign(6, 0);
  got.clear();
  plain.rangesSeenFrom({0, 0, 0, 1}, nullptr, got);
  EXPECT_EQ(got, (std::vector<IndexRange>{{0, 6}})) << "without ranges, all of it";
}

}  // namespace
}  // namespace pl
