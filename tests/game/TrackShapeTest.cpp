// A track described by its shape, built and then driven round by casts: the lane's middle line
// crosses no wall and every checkpoint once, forwards and in ring order, and the spawn point and
// the hint sit on the first side's middle line, facing along it.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/DataError.h"
#include "engine/core/SceneData.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "run/GameStateManager.h"
#include "run/ProgressCheckTrigger.h"
#include "run/TrackShape.h"

using namespace gametest;

namespace {

// One table row. It holds the JSON handed to the component and, beside it, the same geometry as
// plain numbers for the expectations, so a change to one has to be made in the other. A row that
// leaves the centre out of its JSON counts on the component's default being the origin.
struct Shape {
  const char* name;
  const char* fields;  // of the TrackShape
  int sides;
  pl::Vec2 centre;
  // Outer is the distance from the centre to each outer side. The inner sides are expected at
  // outer - lane, so the triangle's lie at 3.1 - 2.3 = 0.8.
  float outer, lane;
};

struct Built : GameFixture, ::testing::WithParamInterface<Shape> {
  // Null until build() has loaded a scene; a load that throws leaves it as it was.
  game::TrackShape* track = nullptr;

  // The fields are pasted behind a comma inside the component's JSON object, so they must be at
  // least one "key": value pair, without braces. A refused field leaves here as a pl::DataError.
  void build(const std::string& fields) {
    pl::loadSceneText(engine, engine.scene(),
                      R"({"objects": [{"name": "Track", "components": [{"type": "TrackShape", )" + fields + "}]}]}",
                      "track.json");
    track = first<game::TrackShape>();
  }
  // Null when the track has no such part, which the refused-lane test relies on.
  pl::Object* part(const std::string& path) const { return engine.scene().find("Track/" + path); }
};

// Distance from p to the line through a and b, positive on the side the clockwise outline's
// inside lies (to the right of a -> b).
float inside(pl::Vec2 p, pl::Vec2 a, pl::Vec2 b) {
  // (d.y, -d.x) is the unit normal to the right of a -> b. With a = (0,0), b = (0,2) and p =
  // (3,1), d is (0,1) and the result is 1 * 3 - 0 * 1 = 3.
  const pl::Vec2 d = glm::normalize(b - a);
  return d.y * (p.x - a.x) - d.x * (p.y - a.y);
}

// A part faces along its local x axis; the turned axis is flattened to the plane.
pl::Vec2 forwardOf(const pl::Object& o) {
  const pl::Vec3 f = o.rotation() * pl::Vec3(1, 0, 0);
  return {f.x, f.y};
}

TEST_P(Built, TheLaneLoopCrossesEveryCheckpointForwardsInRingOrderAndNoWall) {
  const Shape& s = GetParam();
  build(s.fields);
  const std::vector<pl::Vec2> outer = part("OuterWall")->getComponent<pl::EdgeCollider2D>()->points;
  const std::vector<pl::Vec2> inner = part("InnerWall")->getComponent<pl::EdgeCollider2D>()->points;
  // One point per corner, with the first not repeated at the end. These have to be assertions,
  // since the loop below indexes both lists by the number of sides.
  ASSERT_EQ(outer.size(), static_cast<std::size_t>(s.sides));
  ASSERT_EQ(inner.size(), static_cast<std::size_t>(s.sides));
  for (int k = 0; k < s.sides; ++k) {
    // The modulo closes the outline: the triangle's last side runs from corner 2 to corner 0.
    const std::size_t a = static_cast<std::size_t>(k), b = static_cast<std::size_t>((k + 1) % s.sides);
    // Clockwise, with every side at its apothem from the centre.
    EXPECT_NEAR(inside(s.centre, outer[a], outer[b]), s.outer, 1e-4f) << "outer side " << k;
    EXPECT_NEAR(inside(s.centre, inner[a], inner[b]), s.outer - s.lane, 1e-4f) << "inner side " << k;
  }

  // Round the middle of the lane, side by side, from the spawn point back to it.
  const pl::Object& spawn = *part("SpawnPoint");
  std::vector<pl::Vec2> loop{pl::Vec2(spawn.position())};
  // LanePoint(0) comes last, through the modulo. A triangle gives the spawn point, points 1, 2 and
  // 0, and the spawn point again: four legs, the first and last of them on the same side.
  for (int k = 1; k <= s.sides; ++k) loop.push_back(track->LanePoint(k % s.sides, 0.0f));
  loop.push_back(loop.front());
  std::vector<std::string> crossed;
  std::array<pl::CastHit2D, 8> hits{};
  for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
    const std::size_t n = pl::Physics2D::lineCastAll(engine.scene(), loop[i], loop[i + 1], hits);
    for (std::size_t h = 0; h < n; ++h) {
      pl::Collider2D* c = pl::Physics2D::colliderOf(hits[h]);
      // Checkpoints are triggers and walls are not, so a solid hit means that the middle line runs
      // into a wall.
      ASSERT_TRUE(c->isTrigger) << "the lane meets " << c->object().path();
      const pl::Vec2 heading = glm::normalize(loop[i + 1] - loop[i]);
      // 0.9 allows about 26 degrees between heading and checkpoint; one turned round would give
      // about -1.
      EXPECT_GT(glm::dot(heading, forwardOf(c->object())), 0.9f) << c->object().path() << " faces backwards";
      // Repeats are kept, so a checkpoint met twice makes the final comparison fail.
      crossed.push_back(c->object().name());
    }
  }
  std::vector<std::string> ring;
  const auto* check = part("Checkpoints/Check0")->getComponent<game::ProgressCheckTrigger>();
  ASSERT_TRUE(check->isFinishLine);
  // The walk takes exactly one step per side, so a ring that closes wrongly cannot loop for ever;
  // where it ends is checked afterwards.
  for (int k = 0; k < s.sides; ++k, check = check->next.get()) {
    ring.push_back(check->object().name());
    EXPECT_EQ(check->next->prev.get(), check) << "the ring's links go both ways";
    EXPECT_EQ(check->cyclesForLap, s.sides);
    EXPECT_EQ(check->isFinishLine, k == 0);
    const auto* box = check->object().getComponent<pl::BoxCollider2D>();
    // The gap is taken off at both ends of the box.
    EXPECT_NEAR(box->size.y, s.lane - 2 * track->checkpointGap, 1e-5f) << "across the lane, short of both walls";
  }
  EXPECT_EQ(check->object().name(), "Check0") << "the ring closes after one lap";
  // Spawned on the first side, the loop meets Check1 first and the finish line last.
  std::rotate(ring.begin(), ring.begin() + 1, ring.end());
  // For the triangle both lists read Check1, Check2, Check0. Equality covers the order as well as
  // missed and doubled checkpoints.
  EXPECT_EQ(crossed, ring);

  // Facing along the first side: straight ahead is the outer wall, beyond the first corner.
  const auto ahead = pl::Physics2D::rayCast(engine.scene(), pl::Vec2(spawn.position()), forwardOf(spawn),
                                            pl::CastFilter2D{.hitTriggers = false});
  // Triggers are left out of the cast, or a checkpoint on the way would be hit before the wall.
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->collider->object().name(), "OuterWall");
  const pl::Object* hint = engine.scene().findWithTag("TutorialInstructions");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parent(), &track->object());
  const pl::Vec2 end = track->LanePoint(1, 0.0f);
  EXPECT_NEAR(hint->position().x, end.x, 1e-5f);
  EXPECT_NEAR(hint->position().y, end.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Built,
    ::testing::Values(
        Shape{"Triangle", R"("sides": 3, "outerApothem": 3.1, "laneWidth": 2.3)", 3, {0, 0}, 3.1f, 2.3f},
        Shape{"SquareFlatTop",
              R"("sides": 4, "startAngle": 135, "outerApothem": 5.3, "laneWidth": 2.6)",
              4,
              {0, 0},
              5.3f,
              2.6f},
        Shape{"PentagonOffCentre",
              R"("sides": 5, "centre": [0, -0.5], "outerApothem": 4.6, "laneWidth": 2.4)",
              5,
              {0, -0.5f},
              4.6f,
              2.4f},
        Shape{"OctagonTilted",
              R"("sides": 8, "startAngle": 100, "outerApothem": 5.5, "laneWidth": 2.2)",
              8,
              {0, 0},
              5.5f,
              2.2f},
        Shape{"TwelveNarrow", R"("sides": 12, "outerApothem": 6, "laneWidth": 1.0)", 12, {0, 0}, 6.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Lends build() and part() to plain TEST_F cases. These have no parameter, so GetParam() must not
// be called in them.
struct Track : Built {};

TEST_F(Track, PlayersOfTheLevelSpawnOnTheBuiltSpawnPoint) {
  // The track comes from the level's own scene here, not from build(), so the member track stays
  // null and the parts are looked up by path.
  load("TriangleScene");
  step();
  auto* game = first<game::GameStateManager>();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->playerSpawnPoint.get(), engine.scene().find("Track/SpawnPoint"));
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(pl::Vec2(player()->object().position()), pl::Vec2(engine.scene().find("Track/SpawnPoint")->position()));
}

// The copied object already carries its built children. If the copy built its parts again on top
// of them, it would hold ten checkpoints instead of five.
TEST_F(Track, ACopyOfABuiltTrackKeepsOneSetOfParts) {
  build(R"("sides": 5, "outerApothem": 4, "laneWidth": 2)");
  pl::Object* copy = engine.scene().instantiate(track->object());
  EXPECT_EQ(copy->children().size(), track->object().children().size());
  EXPECT_EQ(copy->find("Checkpoints")->children().size(), 5u);
}

// Each value is accepted by itself, but the inner side would lie at 2 - 2.5 = -0.5. Such a clash
// between fields is reported on stderr and loading goes on, whereas a single field out of bounds
// throws.
TEST_F(Track, ALaneWiderThanTheTrackBuildsNothingAndSaysWhy) {
  ::testing::internal::CaptureStderr();
  build(R"("sides": 4, "outerApothem": 2, "laneWidth": 2.5)");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("TrackShape on 'Track': laneWidth 2.5"), std::string::npos) << said;
  EXPECT_EQ(part("OuterWall"), nullptr);
  EXPECT_EQ(first<game::ProgressCheckTrigger>(), nullptr);
}

TEST_F(Track, ShapesOutsideTheirBoundsAreRefusedAtTheField) {
  for (const char* fields : {R"("sides": 2)", R"("sides": 33)", R"("laneWidth": 0)", R"("checkpointAt": 1.5)"}) {
    try {
      build(fields);
      // Reached only when build() returns without throwing.
      ADD_FAILURE() << fields << " was accepted";
    } catch (const pl::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("TrackShape"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
