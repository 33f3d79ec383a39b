#include <gtest/gtest.h>

#include <random>

// Math.h first: it sets glm's configuration for every glm header after it.
#include "engine/render/CameraMath.h"
#include "engine/render/Frustum.h"

#include <glm/gtc/matrix_transform.hpp>

namespace pl {
namespace {

// A camera at the origin looking along +z, 90 degrees each way on a square target, near 1 and
// far 100: its volume is |x| <= z, |y| <= z, 1 <= z <= 100.
Mat4 clipOfSquareCamera() {
  CameraView v;
  v.position = Vec3(0.0f);
  v.orthographic = false;
  v.fieldOfView = 90.0f;
  v.nearClip = 1.0f;
  v.farClip = 100.0f;
  v.pixelRect = FloatRect{0, 0, 100, 100};
  return v.projectionMatrix() * v.viewMatrix();
}

struct BoxCase {
  const char* what;
  Vec3 min, max;
  bool meets;
  Frustum::Side side;  // what the planes alone tell
};

class FrustumBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FrustumBoxes, MeetTheViewVolumeExactly) {
  const BoxCase& c = GetParam();
  EXPECT_EQ(Frustum(clipOfSquareCamera()).intersects(Bounds{c.min, c.max}), c.meets) << c.what;
  EXPECT_EQ(Frustum(clipOfSquareCamera()).classify(Bounds{c.min, c.max}), c.side) << c.what;
  // The same box given in the space of a moved object: the answer does not change.
  const Vec3 offset(7.0f, -3.0f, 11.0f);
  EXPECT_EQ(Frustum(clipOfSquareCamera() * glm::translate(Mat4(1.0f), offset))
                .intersects(Bounds{c.min - offset, c.max - offset}),
            c.meets)
      << c.what << " (as a moved object's own box)";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrustumBoxes,
    ::testing::Values(
        BoxCase{"inside", {-1, -1, 10}, {1, 1, 12}, true, Frustum::Inside},
        BoxCase{"flat, inside", {-1, -1, 10}, {1, 1, 10}, true, Frustum::Inside},
        BoxCase{"off to the left", {-30, -1, 10}, {-20, 1, 12}, false, Frustum::Outside},
        BoxCase{"above", {-1, 20, 10}, {1, 30, 12}, false, Frustum::Outside},
        BoxCase{"behind the camera", {-1, -1, -12}, {1, 1, -10}, false, Frustum::Outside},
        BoxCase{"around the camera, short of the near plane", {-1, -1, -5}, {1, 1, 0.5f}, false, Frustum::Outside},
        BoxCase{"across the near plane", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 2}, true, Frustum::Across},
        BoxCase{"across the left plane", {-12, -1, 9}, {-8, 1, 11}, true, Frustum::Across},
        BoxCase{"across the far plane", {-1, -1, 99}, {1, 1, 105}, true, Frustum::Across},
        BoxCase{"beyond the far plane", {-1, -1, 101}, {1, 1, 110}, false, Frustum::Outside},
        BoxCase{"holding the whole volume", {-500, -500, -500}, {500, 500, 500}, true, Frustum::Across},
        // Across the left and the far plane, yet off the edge where they meet.
        BoxCase{"off the far left edge", {-105, -1, 99}, {-101, 1, 102}, false, Frustum::Across},
        BoxCase{"reaching over the far left edge", {-105, -1, 99}, {-99.5f, 1, 102}, true, Frustum::Across}),
    [](const ::testing::TestParamInfo<BoxCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Frustum, AnEmptyBoxNeverMeetsIt) {
  EXPECT_FALSE(Frustum(clipOfSquareCamera()).intersects(Bounds{}));
  EXPECT_EQ(Frustum(clipOfSquareCamera()).classify(Bounds{}), Frustum::Outside);
}

TEST(Frustum, ARotatedObjectIsTestedInItsOwnSpace) {
  // A thin stick lying along the left plane just outside it: its world-aligned box would cross
  // the plane, the stick itself does not. Turned the other way it crosses into the volume.
  const Bounds stick{{-20, -0.5f, -0.5f}, {20, 0.5f, 0.5f}};
  const Mat4 place = glm::translate(Mat4(1.0f), Vec3(-32, 0, 28));
  const Mat4 along = glm::rotate(Mat4(1.0f), glm::radians(-135.0f), Vec3(0, 1, 0));
  const Mat4 across = glm::rotate(Mat4(1.0f), glm::radians(-45.0f), Vec3(0, 1, 0));
  EXPECT_FALSE(Frustum(clipOfSquareCamera() * place * along).intersects(stick));
  EXPECT_TRUE(Frustum(clipOfSquareCamera() * place * across).intersects(stick));
}

TEST(Frustum, OrthographicVolumesAreBoxes) {
  CameraView v;  // at z = -10 looking along +z, 5 up and 5 across each way on a square target
  v.pixelRect = FloatRect{0, 0, 100, 100};
  const Frustum f(v.projectionMatrix() * v.viewMatrix());
  EXPECT_TRUE(f.intersects(Bounds{{4, -1, 0}, {6, 1, 0}}));
  EXPECT_FALSE(f.intersects(Bounds{{6, -1, 0}, {7, 1, 0}}));
  EXPECT_FALSE(f.intersects(Bounds{{-1, -1, -20}, {1, 1, -11}})) << "behind the camera";
}

TEST(Frustum, NoBoxWithAPointInsideIsCulled) {
  // Random boxes around the volume: any box holding a point well inside must be kept.
  const Frustum f(clipOfSquareCamera());
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-120.0f, 120.0f), size(0.0f, 30.0f);
  int kept = 0, checked = 0;
  for (int i = 0; i < 4000; ++i) {
    const Vec3 lo(pos(rng), pos(rng), pos(rng));
    const Bounds b{lo, lo + Vec3(size(rng), size(rng), size(rng))};
    bool pointInside = false;
    for (int s = 0; s < 125 && !pointInside; ++s) {
      const Vec3 t(static_cast<float>(s % 5) / 4.0f, static_cast<float>(s / 5 % 5) / 4.0f,
                   static_cast<float>(s / 25) / 4.0f);
      const Vec3 p = b.min + (b.max - b.min) * t;
      pointInside = p.z > 1.01f && p.z < 99.9f && std::abs(p.x) < p.z * 0.999f && std::abs(p.y) < p.z * 0.999f;
    }
    if (!pointInside) continue;
    ++checked;
    if (f.intersects(b)) ++kept;
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(kept, checked);
}

}  // namespace
}  // namespace pl
