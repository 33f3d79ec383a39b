// The adaptive resolution's state machine, the view image's side and the plane's fit to the screen.
#include <gtest/gtest.h>

#include "effects/WarpResolution.h"

namespace game {
namespace {

struct Transition {
  bool superSample;
  int factor;
  bool raise;
  bool toSuperSample;
  int toFactor;
  bool rebuild;
};

void PrintTo(const Transition& t, std::ostream* os) {
  *os << (t.superSample ? "super " : "sub ") << t.factor << (t.raise ? " raised" : " lowered");
}

class ResolutionTransitions : public ::testing::TestWithParam<Transition> {};

// Default limits: super-sampling up to 2, sub-sampling down to 4.
TEST_P(ResolutionTransitions, FollowTheStateTable) {
  const Transition& t = GetParam();
  WarpResolution r{t.superSample, t.factor};
  const bool rebuild = t.raise ? raiseResolution(r, 2) : lowerResolution(r, 4);
  EXPECT_EQ(r.superSample, t.toSuperSample);
  EXPECT_EQ(r.sampleFactor, t.toFactor);
  EXPECT_EQ(rebuild, t.rebuild);
}

INSTANTIATE_TEST_SUITE_P(DefaultLimits, ResolutionTransitions,
                         ::testing::Values(
                             // super k < max raises to k + 1 and rebuilds
                             Transition{true, 1, true, true, 2, true},
                             // super max stays without a rebuild
                             Transition{true, 2, true, true, 2, false},
                             // super max lowers to max - 1
                             Transition{true, 2, false, true, 1, true},
                             // super 1 lowered: sub 2, only a mode switch
                             Transition{true, 1, false, false, 2, false},
                             // sub k > 1 raised: sub k - 1
                             Transition{false, 4, true, false, 3, true}, Transition{false, 2, true, false, 1, true},
                             // sub 1 raised: super 2, only a mode switch
                             Transition{false, 1, true, true, 2, false},
                             // sub k lowered: sub k + 1, or stays at the limit
                             Transition{false, 1, false, false, 2, true}, Transition{false, 2, false, false, 3, true},
                             Transition{false, 3, false, false, 4, true},
                             Transition{false, 4, false, false, 4, false}));

TEST(ResolutionLimits, AMaximumOfOneSwitchesModeStraightAway) {
  WarpResolution r{true, 1};
  EXPECT_FALSE(raiseResolution(r, 1));
  EXPECT_TRUE(r.superSample);
  EXPECT_EQ(r.sampleFactor, 1);
  EXPECT_FALSE(lowerResolution(r, 1));  // super 1 -> sub 2 is a mode switch whatever the limits
  EXPECT_FALSE(r.superSample);
  EXPECT_EQ(r.sampleFactor, 2);
  EXPECT_FALSE(lowerResolution(r, 1));  // beyond the sub-sampling limit: clamped to it, no rebuild
  EXPECT_EQ(r.sampleFactor, 1);
}

TEST(ResolutionWalk, DownAndUpAgainPassesEveryReachableState) {
  // From the start state (super 1) all the way down and back, counting rebuilds.
  WarpResolution r;
  int rebuilds = 0;
  for (int i = 0; i < 6; ++i) rebuilds += lowerResolution(r, 4);
  EXPECT_FALSE(r.superSample);
  EXPECT_EQ(r.sampleFactor, 4);
  EXPECT_EQ(rebuilds, 2);  // sub 3 and sub 4; super 1 -> sub 2 was a switch, three steps met the limit
  rebuilds = 0;
  for (int i = 0; i < 6; ++i) rebuilds += raiseResolution(r, 2);
  EXPECT_TRUE(r.superSample);
  EXPECT_EQ(r.sampleFactor, 2);
  EXPECT_EQ(rebuilds, 3);  // sub 3, 2, 1; the switch to super 2 and two clamped steps do not rebuild
}

struct Side {
  int width, height;
  WarpResolution r;
  int side;
};

TEST(ViewImageSide, IsTheLongerSideMultipliedOrDivided) {
  const Side cases[] = {
      {1920, 1080, {true, 1}, 1920}, {1920, 1080, {true, 2}, 3840}, {1080, 1920, {true, 1}, 1920},
      {1000, 600, {false, 3}, 333},  // integer division
      {600, 1000, {false, 4}, 250},  {512, 512, {false, 2}, 256},   {1280, 720, {false, 2}, 640},
  };
  for (const Side& c : cases)
    EXPECT_EQ(viewImageSide(c.width, c.height, c.r), c.side)
        << c.width << "x" << c.height << (c.r.superSample ? " super " : " sub ") << c.r.sampleFactor;
}

struct Fit {
  int width, height;
  pl::Vec3 scale;
  float orthographicSize;
};

TEST(WarpPlaneFit, ShorterSideSpansOneUnitAndThePlaneOverhangs) {
  const Fit cases[] = {
      {800, 800, {6, 6, 6}, 0.5f},
      {1920, 1080, {61.0f / 9, 61.0f / 9, 0}, 0.5f},
      {1080, 1920, {61.0f / 9, 61.0f / 9, 0}, 8.0f / 9},
      {1280, 720, {61.0f / 9, 61.0f / 9, 0}, 0.5f},
      {1000, 500, {7, 7, 0}, 0.5f},
  };
  for (const Fit& c : cases) {
    const WarpFit f = fitWarpPlane(c.width, c.height);
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    EXPECT_FLOAT_EQ(f.planeScale.x, c.scale.x);
    EXPECT_FLOAT_EQ(f.planeScale.y, c.scale.y);
    EXPECT_FLOAT_EQ(f.planeScale.z, c.scale.z);
    EXPECT_FLOAT_EQ(f.orthographicSize, c.orthographicSize);
    // The plane covers the warp camera's whole view with room to spare.
    const float halfHeight = f.orthographicSize;
    const float halfWidth = halfHeight * static_cast<float>(c.width) / static_cast<float>(c.height);
    EXPECT_GT(f.planeScale.x * 0.5f, halfWidth + 2.0f);
    EXPECT_GT(f.planeScale.y * 0.5f, halfHeight + 2.0f);
  }
}

}  // namespace
}  // namespace game
