// Casts against a set of colliders: result order between triggers and solids, filters, ids
// and moving colliders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/physics2d/ColliderWorld2D.h"

namespace pl {
namespace {

ColliderDesc2D boxAt(Vec2 centre, Vec2 size, bool trigger, std::uint64_t user = 0) {
  ColliderDesc2D d;
  d.shape = Shape2D::box(size);
  d.transform = Affine2::trs(centre, 0);
  d.isTrigger = trigger;
  d.userData = user;
  return d;
}

// A corridor along +x from the origin: a checkpoint trigger across it at x in [2, 3], and a
// wall at x in [5, 6]. The trigger is added first, so id order alone never decides for it.
struct Corridor : ::testing::Test {
  ColliderWorld2D world;
  ColliderId checkpoint = world.add(boxAt({2.5f, 0}, {1, 4}, true, 11));
  ColliderId wall = world.add(boxAt({5.5f, 0}, {1, 4}, false, 22));
};

TEST_F(Corridor, NearestFirstWhateverTheKind) {
  auto hit = world.rayCast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, checkpoint);
  EXPECT_TRUE(hit->isTrigger);
  EXPECT_EQ(hit->userData, 11u);
  EXPECT_FLOAT_EQ(hit->distance, 2.0f);
  EXPECT_EQ(hit->normal, Vec2(-1, 0));

  hit = world.rayCast({4, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall);
  EXPECT_FALSE(hit->isTrigger);
  EXPECT_FLOAT_EQ(hit->distance, 1.0f);
}

TEST_F(Corridor, StartingInsideTheTriggerReportsItAtZero) {
  const auto hit = world.lineCast({2.5f, 0}, {5.5f, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, checkpoint);
  EXPECT_EQ(hit->distance, 0.0f);
  EXPECT_EQ(hit->point, Vec2(2.5f, 0));
}

TEST_F(Corridor, SolidWinsATieWithATrigger) {
  // A second wall whose face coincides with the checkpoint's near face at x = 2.
  const ColliderId flush = world.add(boxAt({2.25f, 0}, {0.5f, 4}, false));
  auto hit = world.rayCast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, flush);
  // Starting inside both: the wall again.
  hit = world.rayCast({2.2f, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, flush);
  EXPECT_EQ(hit->distance, 0.0f);
}

TEST_F(Corridor, FiltersSelectKindsAndLayers) {
  auto hit = world.rayCast({0, 0}, {1, 0}, {.hitTriggers = false});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall);
  EXPECT_FLOAT_EQ(hit->distance, 5.0f);

  hit = world.rayCast({0, 0}, {1, 0}, {.hitSolids = false});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, checkpoint);

  world.setLayer(checkpoint, 4);
  hit = world.rayCast({0, 0}, {1, 0}, {.layerMask = ~(1u << 4)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall);
  EXPECT_FALSE(world.rayCast({0, 0}, {1, 0}, {.layerMask = 0}));
}

TEST_F(Corridor, AllCastsListOneHitPerColliderInOrder) {
  std::array<CastHit2D, 4> out;
  ASSERT_EQ(world.lineCastAll({0, 0}, {10, 0}, out), 2u);
  EXPECT_EQ(out[0].collider, checkpoint);
  EXPECT_EQ(out[1].collider, wall);

  // Too small a buffer keeps the nearest.
  std::array<CastHit2D, 1> one;
  ASSERT_EQ(world.rayCastAll({10, 0}, {-1, 0}, one), 1u);
  EXPECT_EQ(one[0].collider, wall);
  EXPECT_FLOAT_EQ(one[0].distance, 4.0f);

  EXPECT_EQ(world.lineCastAll({0, 0}, {1, 0}, out), 0u);
}

TEST_F(Corridor, LineCastsStopAtTheirEnd) {
  EXPECT_FALSE(world.lineCast({0, 0}, {1.5f, 0}));
  const auto hit = world.lineCast({0, 0}, {2, 0});
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->distance, 2.0f);
  // Distances are world units whatever the direction's length.
  EXPECT_FLOAT_EQ(world.rayCast({0, 0}, {0.001f, 0})->distance, 2.0f);
}

TEST_F(Corridor, DegenerateCastsHitNothing) {
  EXPECT_FALSE(world.rayCast({0, 0}, {0, 0}));
  EXPECT_FALSE(world.lineCast({2.5f, 0}, {2.5f, 0}));  // even inside a collider
  EXPECT_FALSE(world.rayCast({NAN, 0}, {1, 0}));
  EXPECT_FALSE(world.rayCast({0, 0}, {INFINITY, 0}));
  EXPECT_FALSE(world.lineCast({0, 0}, {NAN, 0}));
}

TEST_F(Corridor, MovedDisabledAndRemovedColliders) {
  world.setTransform(checkpoint, Affine2::trs({2.5f, 10}, 0));
  EXPECT_EQ(world.rayCast({0, 0}, {1, 0})->collider, wall);
  world.setTransform(checkpoint, Affine2::trs({1.5f, 0}, 90));  // now 4 wide along x: [-0.5, 3.5]
  EXPECT_NEAR(world.rayCast({-3, 0}, {1, 0})->distance, 2.5f, 1e-5f);

  world.setEnabled(checkpoint, false);
  EXPECT_EQ(world.rayCast({-3, 0}, {1, 0})->collider, wall);
  world.setEnabled(checkpoint, true);

  world.setTrigger(wall, true);
  EXPECT_TRUE(world.rayCast({4, 0}, {1, 0})->isTrigger);

  EXPECT_TRUE(world.remove(wall));
  EXPECT_FALSE(world.remove(wall));
  EXPECT_FALSE(world.contains(wall));
  EXPECT_FALSE(world.rayCast({4, 0}, {1, 0}));
  // The freed slot is reused under a new generation: the old id still names nothing.
  const ColliderId again = world.add(boxAt({5.5f, 0}, {1, 4}, false));
  EXPECT_EQ(again.index, wall.index);
  EXPECT_NE(again, wall);
  EXPECT_FALSE(world.contains(wall));
  world.setTransform(wall, Affine2::trs({100, 0}, 0));  // ignored
  EXPECT_EQ(world.rayCast({4, 0}, {1, 0})->collider, again);
  EXPECT_EQ(world.size(), 2u);
  world.clear();
  EXPECT_EQ(world.size(), 0u);
  EXPECT_FALSE(world.rayCast({-3, 0}, {1, 0}));
}

TEST(ColliderWorld, BoundsTestKeepsGrazingHits) {
  // Rays that only touch a collider's bounds (a corner, an axis-aligned edge) must still reach
  // the exact test; compare against the cast without bounds.
  ColliderWorld2D world;
  world.add(boxAt({0, 0}, {2, 2}, false));
  ColliderDesc2D chain;
  chain.shape = Shape2D::edgeChain({{3, -1}, {3, 1}});
  world.add(chain);
  const Vec2 origins[] = {{-3, 1}, {-3, -1}, {-2, 3}, {1, 3}, {3, 5}, {-1, -4}};
  const Vec2 dirs[] = {{1, 0}, {0, -1}, {1, -1}, {1, -2}};
  for (const Vec2& o : origins) {
    for (const Vec2& d : dirs) {
      const auto a = world.rayCast(o, d);
      const auto b = world.rayCastWithoutBounds(o, d);
      ASSERT_EQ(a.has_value(), b.has_value()) << o.x << "," << o.y << " " << d.x << "," << d.y;
      if (a) { EXPECT_EQ(a->distance, b->distance); }
    }
  }
}

TEST(ColliderWorld, ThroughASharedVertexOfTwoCollidersHitsEachOnce) {
  // Two triangles meeting at (1, 1); the ray through that point reaches both there.
  ColliderWorld2D world;
  ColliderDesc2D a, b;
  a.shape = Shape2D::polygon({{0, 0}, {1, 1}, {0, 2}});
  b.shape = Shape2D::polygon({{2, 0}, {2, 2}, {1, 1}});
  world.add(a);
  world.add(b);
  std::array<CastHit2D, 4> out;
  ASSERT_EQ(world.rayCastAll({1, 5}, {0, -1}, out), 2u);
  EXPECT_FLOAT_EQ(out[0].distance, 4.0f);
  EXPECT_FLOAT_EQ(out[1].distance, 4.0f);
  EXPECT_NE(out[0].collider, out[1].collider);
}

}  // namespace
}  // namespace pl
