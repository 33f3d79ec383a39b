#include <gtest/gtest.h>

#include "engine/core/Curve.h"

namespace {

TEST(Curves, HermiteBetweenKeysAndConstantOutside) {
  // Linear 0..1 over 0..2 has slope 0.5; ease-in-out has flat tangents (smoothstep).
  const pl::Curve linear = pl::Curve::linear(0, 0, 2, 1);
  const pl::Curve ease = pl::Curve::easeInOut(0, 0, 1, 1);
  struct Case { const pl::Curve* curve; float t, expected; };
  const std::vector<Case> cases = {
      {&linear, -1, 0}, {&linear, 0.5f, 0.25f}, {&linear, 1, 0.5f}, {&linear, 3, 1},
      {&ease, 0.25f, 0.15625f}, {&ease, 0.5f, 0.5f}, {&ease, 0.75f, 0.84375f}, {&ease, 2, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->evaluate(c.t), c.expected, 1e-6) << "t=" << c.t;
  EXPECT_EQ(pl::Curve().evaluate(1), 0);
  // A tangent that overshoots: from 0 to 1 with out-tangent 4 rises above the straight line.
  const pl::Curve overshoot({{0, 0, 0, 4}, {1, 1, 0, 0}});
  EXPECT_NEAR(overshoot.evaluate(0.5f), 0.5f + 4 * 0.125f, 1e-6);
}

}  // namespace
