// Collider components on objects and the scene casts over them: transforms, field changes,
// enabling, destruction, copies and scene data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/StateDump.h"
#include "engine/physics2d/Physics2D.h"

namespace pl {
namespace {

struct Physics2DScene : ::testing::Test {
  Engine engine;
  Scene& scene = engine.scene();

  template <class C>
  C* collider(const char* name, Vec3 position) {
    Object* o = scene.createObject(name);
    o->setPosition(position);
    return o->addComponent<C>();
  }
};

TEST_F(Physics2DScene, CastsFollowTheObjectsTransform) {
  auto* box = collider<BoxCollider2D>("Wall", {5, 0, 0});
  box->size = {1, 4};
  auto hit = Physics2D::rayCast(scene, {0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, box);
  EXPECT_FLOAT_EQ(hit->distance, 4.5f);
  EXPECT_EQ(hit->normal, Vec2(-1, 0));

  box->object().setPosition({8, 0, 3});  // z plays no part
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {1, 0})->distance, 7.5f);

  // A quarter turn lays the box along x: its near face is now 2 from its centre.
  box->object().setRotation(eulerDegrees({0, 0, 90}));
  EXPECT_NEAR(Physics2D::rayCast(scene, {0, 0}, {1, 0})->distance, 6.0f, 1e-5f);

  // A parent's move and scale carry the child's collider with them.
  Object* parent = scene.createObject("Track");
  box->object().setParent(parent, false);
  box->object().setLocalPosition({1, 0, 0});
  box->object().setLocalRotation(identityQuat());
  parent->setPosition({10, 0, 0});
  parent->setLocalScale({2, 2, 1});
  // Centre at 10 + 2 * 1 = 12, half width 2 * 0.5 = 1.
  EXPECT_NEAR(Physics2D::rayCast(scene, {0, 0}, {1, 0})->distance, 11.0f, 1e-5f);
}

TEST_F(Physics2DScene, FieldChangesReachTheCasts) {
  auto* circle = collider<CircleCollider2D>("Ball", {0, 10, 0});
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->distance, 9.5f);
  circle->radius = 2;
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->distance, 8.0f);
  circle->offset = {0, 1};
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->distance, 9.0f);

  auto* poly = collider<PolygonCollider2D>("Block", {0, 0, 0});
  poly->points = {{-1, 3}, {1, 3}, {0, 4}};
  EXPECT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->collider, poly);
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->distance, 3.0f);
  poly->points[0] = {-1, 2};  // the bottom edge now slopes: crossed at y = 2.5
  EXPECT_FLOAT_EQ(Physics2D::rayCast(scene, {0, 0}, {0, 1})->distance, 2.5f);

  EXPECT_FALSE(Physics2D::rayCast(scene, {0, 0}, {0, 1})->isTrigger);
  poly->isTrigger = true;
  EXPECT_TRUE(Physics2D::rayCast(scene, {0, 0}, {0, 1})->isTrigger);
  poly->layer = 5;
  const auto hit = Physics2D::rayCast(scene, {0, 0}, {0, 1}, {.layerMask = ~(1u << 5)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, circle);
}

TEST_F(Physics2DScene, OnlyEnabledCollidersOnActiveObjectsTakePart) {
  auto* box = collider<BoxCollider2D>("Wall", {3, 0, 0});
  EXPECT_EQ(Physics2D::colliderCount(scene), 1u);
  box->setEnabled(false);
  EXPECT_FALSE(Physics2D::rayCast(scene, {0, 0}, {1, 0}));
  box->setEnabled(true);
  box->object().setActive(false);
  EXPECT_FALSE(Physics2D::rayCast(scene, {0, 0}, {1, 0}));
  EXPECT_EQ(Physics2D::colliderCount(scene), 0u);
  box->object().setActive(true);
  EXPECT_TRUE(Physics2D::rayCast(scene, {0, 0}, {1, 0}));

  // Destruction takes effect at the end of the frame; until then the wall still answers.
  scene.destroy(&box->object());
  EXPECT_TRUE(Physics2D::rayCast(scene, {0, 0}, {1, 0}));
  engine.step(1.0f / 60);
  EXPECT_FALSE(Physics2D::rayCast(scene, {0, 0}, {1, 0}));
  EXPECT_EQ(Physics2D::colliderCount(scene), 0u);
}

TEST_F(Physics2DScene, CopiesBringTheirOwnColliders) {
  auto* edge = collider<EdgeCollider2D>("Post", {2, 0, 0});
  edge->points = {{0, -1}, {0, 1}};
  Object* copy = scene.instantiate(edge->object(), Vec3(4, 0, 0), identityQuat());
  std::array<CastHit2D, 4> hits;
  ASSERT_EQ(Physics2D::rayCastAll(scene, {0, 0}, {1, 0}, hits), 2u);
  EXPECT_EQ(Physics2D::colliderOf(hits[0]), edge);
  EXPECT_EQ(Physics2D::colliderOf(hits[1]), copy->getComponent<EdgeCollider2D>());
  EXPECT_FLOAT_EQ(hits[1].distance, 4.0f);
}

// The player's contact test: each frame a line from its previous centre to a rear corner. A
// checkpoint filled as a box is reported on every frame the line starts inside it, and the wall
// beside it is reported once the corner reaches it.
TEST_F(Physics2DScene, ContactLinesSeeCheckpointsAndWalls) {
  auto* wall = collider<EdgeCollider2D>("Wall", {0, 1, 0});
  wall->points = {{-10, 0}, {10, 0}};
  auto* checkpoint = collider<BoxCollider2D>("Checkpoint", {3, 0, 0});
  checkpoint->size = {1, 4};  // reaches under the wall, as checkpoints laid across a track do
  checkpoint->isTrigger = true;

  struct Frame {
    Vec2 previous, corner;
    Collider2D* expected;
    float distance;
  };
  const Frame frames[] = {
      {{1.0f, 0}, {1.4f, 0.3f}, nullptr, 0},                         // open track
      {{2.3f, 0}, {2.7f, 0.3f}, checkpoint, 0.25f},                  // reaches the checkpoint's face
      {{2.7f, 0}, {3.1f, 0.3f}, checkpoint, 0},                      // starts inside it
      {{3.2f, 0.8f}, {3.4f, 1.1f}, checkpoint, 0},                   // inside it and across the wall
      {{5.0f, 0.8f}, {5.2f, 1.1f}, wall, std::sqrt(0.13f) * 2 / 3},  // the wall beyond it
  };
  for (const Frame& f : frames) {
    const auto hit = Physics2D::lineCast(scene, f.previous, f.corner);
    SCOPED_TRACE(::testing::Message() << "line from " << f.previous.x << ", " << f.previous.y);
    if (!f.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, f.expected);
    EXPECT_EQ(hit->isTrigger, f.expected == checkpoint);
    EXPECT_NEAR(hit->distance, f.distance, 1e-5f);
  }
  // With the triggers filtered out the wall under the checkpoint shows.
  const auto solid = Physics2D::lineCast(scene, {3.2f, 0.8f}, {3.4f, 1.1f}, {.hitTriggers = false});
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->collider, wall);
}

// Scene data: the colliders read their fields, and bad fields stop the load naming the place.
struct Physics2DSceneData : ::testing::Test {
  static void SetUpTestSuite() { registerPhysics2DComponents(); }

  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("pl_physics2d_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  Engine engine;

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    const auto path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Physics2DSceneData, CollidersLoadFromSceneData) {
  engine.loadSceneNow(write("Level.json", R"({ "objects": [
    { "name": "Walls", "position": [0, 0, 0], "components": [
      { "type": "EdgeCollider2D", "points": [[-5, -5], [5, -5], [5, 5], [-5, 5]], "closed": true } ] },
    { "name": "Checkpoint", "position": [2, 0, 0], "rotation": [0, 0, 90], "components": [
      { "type": "BoxCollider2D", "size": [10, 0.5], "isTrigger": true, "layer": 3 } ] },
    { "name": "Pillar", "components": [
      { "type": "PolygonCollider2D", "points": [[-1, -1], [1, -1], [1, 1], [-1, 1]],
        "holes": [[[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]], "offset": [-3, 0] } ] },
    { "name": "Ball", "position": [0, 3, 0], "components": [ { "type": "CircleCollider2D", "radius": 1 } ] }
  ] })"));
  EXPECT_EQ(Physics2D::colliderCount(engine.scene()), 4u);

  auto hit = Physics2D::rayCast(engine.scene(), {0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Checkpoint");
  EXPECT_TRUE(hit->isTrigger);
  EXPECT_NEAR(hit->distance, 1.75f, 1e-5f);
  hit = Physics2D::rayCast(engine.scene(), {0, 0}, {1, 0}, {.layerMask = ~(1u << 3)});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Walls");
  EXPECT_NEAR(hit->distance, 5.0f, 1e-5f);

  // From the middle of the pillar's hole to the ring's inner face at x = -2.5.
  hit = Physics2D::rayCast(engine.scene(), {-3, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Pillar");
  EXPECT_NEAR(hit->distance, 0.5f, 1e-5f);
  EXPECT_EQ(hit->normal, Vec2(-1, 0));

  hit = Physics2D::rayCast(engine.scene(), {0, 0}, {0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Ball");
  EXPECT_NEAR(hit->distance, 2.0f, 1e-5f);

  // The dump shows every field as scene data spells it.
  const auto pillar = dumpObject(*engine.scene().find("Pillar"))["components"][0]["fields"];
  EXPECT_EQ(pillar["points"].dump(), "[[-1.0,-1.0],[1.0,-1.0],[1.0,1.0],[-1.0,1.0]]");
  EXPECT_EQ(pillar["holes"].size(), 1u);
  EXPECT_EQ(pillar["offset"].dump(), "[-3.0,0.0]");
  const auto checkpoint = dumpObject(*engine.scene().find("Checkpoint"))["components"][0]["fields"];
  EXPECT_EQ(checkpoint["layer"], 3);
  EXPECT_EQ(checkpoint["isTrigger"], true);
  EXPECT_EQ(checkpoint["size"].dump(), "[10.0,0.5]");
}

TEST_F(Physics2DSceneData, BadFieldsNameFileLineAndField) {
  struct Bad {
    const char* component;
    const char* field;
    const char* problem;
  };
  const Bad cases[] = {
      {R"({ "type": "PolygonCollider2D", "points": [[0, 0], [1, 0]] })", "points", "at least 3 points"},
      {R"({ "type": "EdgeCollider2D", "points": [[0, 0]] })", "points", "at least 2 points"},
      {R"({ "type": "PolygonCollider2D", "holes": [[[0, 0], [1, 0]]] })", "holes", "at least 3 points"},
      {R"({ "type": "BoxCollider2D", "layer": 32 })", "layer", "layer from 0 to 31"},
      {R"({ "type": "BoxCollider2D", "size": [1] })", "size", "array of 2 numbers"},
      {R"({ "type": "CircleCollider2D", "radius": "big" })", "radius", "expected a number"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.component);
    // The component sits on line 3, where the error must point.
    const std::string file =
        write("Bad.json", std::string("{ \"objects\": [\n") + "  { \"name\": \"Thing\", \"components\": [\n    " +
                              b.component + " ] } ] }");
    try {
      engine.loadSceneNow(file);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("Bad.json:3:"), std::string::npos) << m;
      EXPECT_NE(m.find(b.field), std::string::npos) << m;
      EXPECT_NE(m.find(b.problem), std::string::npos) << m;
    }
    EXPECT_EQ(Physics2D::colliderCount(engine.scene()), 0u);
  }
}

}  // namespace
}  // namespace pl
