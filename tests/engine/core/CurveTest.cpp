// Curve evaluation against values worked out by hand from the Hermite basis
//   h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2,
//   value = h00 v0 + h10 dt m0 + h01 v1 + h11 dt m1   (m0 = out tangent, m1 = in tangent).
#include <gtest/gtest.h>

#include "engine/core/Curve.h"

namespace pl {
namespace {

struct Sample {
  float time;
  float value;
};

void expectSamples(const Curve& c, std::initializer_list<Sample> samples) {
  for (const Sample& s : samples) EXPECT_NEAR(c.evaluate(s.time), s.value, 1e-6f) << "at t = " << s.time;
}

TEST(Curve, LinearPresetIsAStraightLineHeldAtTheEnds) {
  expectSamples(Curve::linear(0, 0, 2, 10), {{-1, 0}, {0, 0}, {0.5f, 2.5f}, {1, 5}, {2, 10}, {3, 10}});
  // Falling, away from zero time.
  expectSamples(Curve::linear(1, 4, 3, 0), {{0, 4}, {1.5f, 3}, {2.5f, 1}, {9, 0}});
}

TEST(Curve, EaseInOutPresetIsTheSmoothstep) {
  // 3s^2 - 2s^3: 0.15625 at s = 1/4, 0.5 at 1/2, 0.84375 at 3/4.
  expectSamples(Curve::easeInOut(0, 0, 1, 1), {{0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}});
  // Over [1, 3] from 2 to 6: 2 + 4 * smoothstep.
  expectSamples(Curve::easeInOut(1, 2, 3, 6), {{0, 2}, {1.5f, 2.625f}, {2, 4}, {2.5f, 5.375f}, {4, 6}});
}

TEST(Curve, TangentsShapeTheSegment) {
  // Both values 0, slopes 1 out of the first key and 1 into the second: 2s^3 - 3s^2 + s.
  const Curve bump({{0, 0, 0, 1}, {1, 0, 1, 0}});
  expectSamples(bump, {{0.25f, 0.09375f}, {0.5f, 0}, {0.75f, -0.09375f}});

  // Three keys; the segment [1, 3] has dt = 2, so tangents weigh twice as much there.
  //   t = 0.5 : h01 * 1 + h11 * 1 * 2 = 0.5 - 0.25 = 0.25
  //   t = 2   : h00 * 1 + h10 * 2 * 2 = 0.5 + 0.5  = 1
  const Curve hill({{0, 0, 0, 0}, {1, 1, 2, 2}, {3, 0, 0, 0}});
  expectSamples(hill, {{0.5f, 0.25f}, {1, 1}, {2, 1}, {3, 0}});
}

TEST(Curve, JumpsAndDegenerateCurves) {
  // Two keys at t = 1: the later one holds from that time on.
  expectSamples(Curve({{0, 0}, {1, 1}, {1, 3}, {2, 3}}), {{0.5f, 0.5f}, {1, 3}, {1.5f, 3}});
  EXPECT_EQ(Curve().evaluate(3), 0.0f);
  expectSamples(Curve::constant(4), {{-5, 4}, {0, 4}, {5, 4}});
}

TEST(Curve, KeysStaySortedByTime) {
  Curve c({{2, 20}, {0, 0}});
  c.addKey({1, 5});
  c.addKey({3, 30});
  ASSERT_EQ(c.keys().size(), 4u);
  for (std::size_t i = 0; i + 1 < c.keys().size(); ++i) EXPECT_LT(c.keys()[i].time, c.keys()[i + 1].time);
  EXPECT_EQ(c.evaluate(1), 5.0f);
}

}  // namespace
TEST(Curves, HermiteBetweenKeysAndConstantOutside) {
  // Linear 0..1 over 0..2 has slope 0.5; ease-in-out has flat tangents (smoothstep).
  const pl::Curve linear = pl::Curve::linear(0, 0, 2, 1);
  const pl::Curve ease = pl::Curve::easeInOut(0, 0, 1, 1);
  struct Case {
    const pl::Curve* curve;
    float t, expected;
  };
  const std::vector<Case> cases = {
      {&linear, -1, 0},         {&linear, 0.5f, 0.25f}, {&linear, 1, 0.5f},       {&linear, 3, 1},
      {&ease, 0.25f, 0.15625f}, {&ease, 0.5f, 0.5f},    {&ease, 0.75f, 0.84375f}, {&ease, 2, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->evaluate(c.t), c.expected, 1e-6) << "t=" << c.t;
  EXPECT_EQ(pl::Curve().evaluate(1), 0);
  // A tangent that overshoots: from 0 to 1 with out-tangent 4 rises above the straight line.
  const pl::Curve overshoot({{0, 0, 0, 4}, {1, 1, 0, 0}});
  EXPECT_NEAR(overshoot.evaluate(0.5f), 0.5f + 4 * 0.125f, 1e-6);
}

}  // namespace pl
