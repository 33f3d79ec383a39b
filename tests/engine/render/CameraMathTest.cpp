#include <gtest/gtest.h>

#include "engine/render/CameraMath.h"

namespace pl {
namespace {

constexpr float kEps = 1e-3f;

void expectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

CameraView ortho(float size, float w, float h) {
  CameraView c;
  c.orthographic = true;
  c.orthographicSize = size;
  c.pixelRect = FloatRect{0, 0, w, h};
  return c;
}

// Orthographic size is half the view height: on a 1600x900 target with size 5 the view spans
// 10 units up and 10 * 16/9 across, so (x, y) maps linearly onto pixels around the centre.
struct OrthoCase {
  Vec3 world;
  Vec3 screen;  // z is the distance in front of the camera (which sits at z = -10)
};
class OrthoPoints : public ::testing::TestWithParam<OrthoCase> {};

TEST_P(OrthoPoints, WorldToScreenAndBack) {
  const CameraView cam = ortho(5, 1600, 900);
  expectNear(cam.worldToScreenPoint(GetParam().world), GetParam().screen);
  expectNear(cam.screenToWorldPoint(GetParam().screen), GetParam().world);
}

INSTANTIATE_TEST_SUITE_P(CameraMath, OrthoPoints,
                         ::testing::Values(OrthoCase{{0, 0, 0}, {800, 450, 10}}, OrthoCase{{0, 5, 0}, {800, 900, 10}},
                                           OrthoCase{{0, -5, 0}, {800, 0, 10}},
                                           OrthoCase{{80.0f / 9.0f, 0, 0}, {1600, 450, 10}},
                                           OrthoCase{{1, 2, 3}, {890, 630, 13}}));

TEST(CameraMath, PixelRectOffsetsScreenPoints) {
  CameraView cam = ortho(1, 100, 50);
  cam.pixelRect = FloatRect{200, 100, 100, 50};
  expectNear(cam.worldToScreenPoint({0, 0, 0}), {250, 125, 10});
  expectNear(cam.worldToViewportPoint({0, 1, 0}), {0.5f, 1.0f, 10});
}

TEST(CameraMath, RotatedCameraSeesThroughItsOwnAxes) {
  // Turned 90 degrees about z, the camera's up is the world's -x.
  CameraView cam = ortho(5, 100, 100);
  cam.rotation = eulerDegrees({0, 0, 90});
  const Vec3 vp = cam.worldToViewportPoint({-5, 0, 0});
  EXPECT_NEAR(vp.x, 0.5f, kEps);
  EXPECT_NEAR(vp.y, 1.0f, kEps);
}

TEST(CameraMath, PerspectiveProjectsByDistance) {
  CameraView cam;
  cam.orthographic = false;
  cam.fieldOfView = 90;  // tan(45) = 1: at distance d the half-height is d
  cam.pixelRect = FloatRect{0, 0, 200, 100};
  cam.position = {0, 0, 0};
  expectNear(cam.worldToViewportPoint({0, 0, 7}), {0.5f, 0.5f, 7});
  expectNear(cam.worldToViewportPoint({0, 4, 4}), {0.5f, 1.0f, 4});
  expectNear(cam.worldToViewportPoint({0, 4, 8}), {0.5f, 0.75f, 8});
  expectNear(cam.worldToViewportPoint({16, 0, 8}), {1.0f, 0.5f, 8});  // aspect 2
  expectNear(cam.viewportToWorldPoint({1.0f, 0.75f, 8}), {16, 4, 8});
}

TEST(CameraMath, ProjectionKeepsPointsBetweenClipPlanesInsideDepthRange) {
  for (bool orthographic : {true, false}) {
    CameraView cam = ortho(5, 100, 100);
    cam.orthographic = orthographic;
    cam.nearClip = 1;
    cam.farClip = 50;
    const Mat4 vp = cam.projectionMatrix() * cam.viewMatrix();
    auto ndcZ = [&](float worldZ) {
      const Vec4 c = vp * Vec4(0, 0, worldZ, 1);
      return c.z / c.w;
    };
    EXPECT_NEAR(ndcZ(-9), -1.0f, kEps) << orthographic;  // 1 in front of the camera at z = -10
    EXPECT_NEAR(ndcZ(40), 1.0f, kEps) << orthographic;
    EXPECT_LT(ndcZ(0), ndcZ(10)) << "farther points must get larger depth";
  }
}

}  // namespace
}  // namespace pl
