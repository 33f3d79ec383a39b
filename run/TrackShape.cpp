/*
 * Turns a few polygon measurements into the objects of a playable track. Corners, LanePoint and
 * SideHeading are pure geometry and share one rule: corner k lies at startAngle minus k steps of
 * 360 / sides degrees, so an index means the same side for walls, checkpoints and headings. On
 * waking, wake checks the shape, builds walls, checkpoints and spawn point under its own object,
 * and finishes them together. Only then does it add the hint and hand the spawn point to the
 * level's GameStateManager.
 */
#include "run/TrackShape.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/Renderers.h"
#include "run/GameStateManager.h"
#include "run/ProgressCheckTrigger.h"

namespace game {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kCheckpointDepth = 0.2f;  // a checkpoint's extent along the lane
constexpr float kFinishLineWidth = 0.12f, kCheckpointLineWidth = 0.05f;
const pl::Color kFinishLineColor{1, 1, 1, 0.5f}, kCheckpointLineColor{1, 1, 1, 0.15f};

// Degrees folded into (-180, 180], so that scene data and the built track name one turn alike.
double folded(double degrees) {
  // The remainder lies strictly between -360 and 360 and keeps its sign, so one correction is
  // enough: 270 becomes -90, and -225 becomes 135.
  double d = std::fmod(degrees, 360.0);
  // The equality sends -180 to 180, leaving one name for a half turn.
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

pl::Quat aboutZ(double degrees) { return pl::eulerDegrees(pl::Vec3(0.0f, 0.0f, static_cast<float>(degrees))); }

}  // namespace

void TrackShape::describe(pl::Describe<TrackShape>& d) {
  d.doc(
      "Builds a level's track from its shape when its object wakes: both walls, the checkpoint ring, the spawn "
      "point and the tap hint");
  d.field("sides", &TrackShape::sides).between(3, 32).doc("Corners of the regular polygon; also the passes per lap");
  d.field("centre", &TrackShape::centre).doc("Centre of the polygon in the object's plane").unit("world units");
  d.field("startAngle", &TrackShape::startAngle)
      .between(-360, 360)
      .doc("Direction of the first corner, counter-clockwise from +x; the others follow clockwise")
      .unit("degrees");
  d.field("outerApothem", &TrackShape::outerApothem)
      .between(0.5, 1000)
      .doc("Centre to the middle of each outer wall side")
      .unit("world units");
  d.field("laneWidth", &TrackShape::laneWidth)
      .between(0.1, 1000)
      .doc("Outer wall to inner wall, square to the sides; the inner wall's apothem is outerApothem - laneWidth")
      .unit("world units");
  d.field("wallWidth", &TrackShape::wallWidth)
      .between(0, 10)
      .doc("Drawn width of the wall outlines")
      .unit("world units");
  d.field("checkpointAt", &TrackShape::checkpointAt)
      .between(0, 1)
      .doc(
          "Where each side's checkpoint crosses the lane, as a fraction of the lane's middle line on that side (0 at "
          "its first corner); keep it clear of the auto-pilot's probe before the next wall")
      .unit("0-1");
  d.field("checkpointGap", &TrackShape::checkpointGap)
      .between(0, 10)
      .doc("Left open between a checkpoint's ends and the walls")
      .unit("world units");
  d.field("spawnAt", &TrackShape::spawnAt).between(0, 1).doc("The spawn point along the first side").unit("0-1");
  d.field("hintAt", &TrackShape::hintAt).between(0, 1).doc("The tap hint along the first side").unit("0-1");
  d.field("wallMaterial", &TrackShape::wallMaterial).optional().doc("Material of both wall outlines");
  d.field("checkpointMaterial", &TrackShape::checkpointMaterial)
      .byDefault("materials/Transparent.json")
      .doc("Material of the checkpoints' drawn lines");
  d.field("hintTemplate", &TrackShape::hintTemplate)
      .byDefault({{"template", "templates/TapHint.json"}})
      .doc("Copied as the tap hint (an object tagged \"TutorialInstructions\"); null: no hint");
}

// Computed in double and stored in float, so that a corner lands on the value one would write.
std::vector<pl::Vec2> TrackShape::Corners(float apothem) const {
  const double step = 360.0 / sides;
  // Corners lie farther out than the middles of the sides: a square with apothem 5 has its corners
  // at 5 / cos 45°, about 7.07. The declared minimum of 3 sides keeps the cosine above zero.
  const double circumradius = apothem / std::cos(kPi / sides);
  std::vector<pl::Vec2> out;
  out.reserve(static_cast<std::size_t>(sides));
  for (int k = 0; k < sides; ++k) {
    // Subtracting makes the order clockwise: a square starting at 90 has corners at 90, 0, -90 and
    // -180 degrees.
    const double a = (startAngle - k * step) * kPi / 180.0;
    out.emplace_back(static_cast<float>(centre.x + circumradius * std::cos(a)),
                     static_cast<float>(centre.y + circumradius * std::sin(a)));
  }
  return out;
}

std::vector<pl::Vec2> TrackShape::OuterCorners() const { return Corners(outerApothem); }
std::vector<pl::Vec2> TrackShape::InnerCorners() const { return Corners(outerApothem - laneWidth); }

// Interpolates between the two corners of the lane's middle line. With the defaults that line has
// apothem 3.75, so side 0 runs from about (0, 5.30) to (5.30, 0) and t = 0.5 gives (2.65, 2.65). t
// is not clamped.
pl::Vec2 TrackShape::LanePoint(int side, float t) const {
  const double step = 360.0 / sides;
  const double circumradius = (outerApothem - laneWidth / 2.0) / std::cos(kPi / sides);
  // For the last side, side + 1 equals sides, which is a full turn and so lands on corner 0 again
  // without a modulo.
  const double a0 = (startAngle - side * step) * kPi / 180.0, a1 = (startAngle - (side + 1) * step) * kPi / 180.0;
  const double x0 = circumradius * std::cos(a0), y0 = circumradius * std::sin(a0);
  const double x1 = circumradius * std::cos(a1), y1 = circumradius * std::sin(a1);
  return {static_cast<float>(centre.x + x0 + t * (x1 - x0)), static_cast<float>(centre.y + y0 + t * (y1 - y0))};
}

// Side k runs from corner k to corner k + 1: a quarter turn and half a corner's step clockwise of
// the ray to its first corner.
float TrackShape::SideHeading(int side) const {
  const double step = 360.0 / sides;
  // For the default square, side 0 heads -45 degrees and side 1 -135; side 2 comes to -225 and is
  // folded to 135.
  return static_cast<float>(folded(startAngle - 90.0 - step / 2.0 - side * step));
}

void TrackShape::wake() {
  // A copy of a built track brings its parts along.
  if (object().find("Checkpoints")) return;
  // Zero is refused too, because an inner apothem of 0 would collapse all inner corners onto the
  // centre.
  if (outerApothem - laneWidth <= 0.0f) {
    pl::warn("TrackShape on '" + object().path() + "': laneWidth " + std::to_string(laneWidth) +
             " leaves no room for the inner wall inside outerApothem " + std::to_string(outerApothem) +
             "; no track is built");
    return;
  }
  pl::Scene& s = scene();
  pl::Object& self = object();
  // Built silently and woken together, so that every part sees the finished track.
  pl::Object* outer = s.constructObject("OuterWall", &self);
  BuildWall(*outer, OuterCorners());
  pl::Object* inner = s.constructObject("InnerWall", &self);
  BuildWall(*inner, InnerCorners());
  pl::Object* checkpoints = s.constructObject("Checkpoints", &self);
  BuildCheckpoints(*checkpoints);
  pl::Object* spawn = s.constructObject("SpawnPoint", &self);
  spawn->setLocalPosition(pl::Vec3(LanePoint(0, spawnAt), 0.0f));
  spawn->setLocalRotation(aboutZ(SideHeading(0)));
  // Must follow BuildCheckpoints, so that the triggers already have their neighbours and lap
  // length when they wake.
  s.finishConstruction({outer, inner, checkpoints, spawn});

  if (hintTemplate) s.instantiate(*hintTemplate, pl::Vec3(LanePoint(0, hintAt), 0.0f), aboutZ(SideHeading(0)), &self);
  // The level's players start on the track.
  if (auto* game = s.findFirst<GameStateManager>()) game->playerSpawnPoint = spawn;
}

// Collider and outline take the same corners, so the drawn line lies on the solid edge. wallWidth
// changes only the drawing.
void TrackShape::BuildWall(pl::Object& wall, const std::vector<pl::Vec2>& corners) {
  auto* collider = wall.addComponent<pl::EdgeCollider2D>();
  collider->points.assign(corners.begin(), corners.end());
  // Corners does not repeat the first point, so this flag supplies the edge from the last corner
  // back to it.
  collider->closed = true;
  auto* outline = wall.addComponent<pl::ShapeRenderer>();
  outline->shape = pl::ShapeKind::Polyline;
  outline->points = corners;
  outline->closed = true;
  outline->width = wallWidth;
  outline->material = wallMaterial;
}

void TrackShape::BuildCheckpoints(pl::Object& parent) {
  // The gap is taken off at both ends: 2.5 - 2 * 0.05 leaves 2.4 by default, used for both the
  // trigger box and the drawn line.
  const float length = laneWidth - 2.0f * checkpointGap;
  std::vector<ProgressCheckTrigger*> ring;
  for (int k = 0; k < sides; ++k) {
    pl::Object* check = scene().constructObject("Check" + std::to_string(k), &parent);
    check->setLocalPosition(pl::Vec3(LanePoint(k, checkpointAt), 0.0f));
    check->setLocalRotation(aboutZ(SideHeading(k)));
    // The checkpoint's local +x is the way forward; its local y spans the lane.
    auto* box = check->addComponent<pl::BoxCollider2D>();
    box->isTrigger = true;
    box->size = pl::Vec2(kCheckpointDepth, length);
    auto* trigger = check->addComponent<ProgressCheckTrigger>();
    // Side 0 also holds the spawn point. With the defaults the finish line is at 0.25 and the
    // spawn at 0.5, so players start just past it and meet it last on the way round.
    trigger->isFinishLine = k == 0;
    // Given in local axes; the rotation set above turns it along the side, so the same value
    // serves all checkpoints.
    trigger->forwardDirection = pl::Vec2(1.0f, 0.0f);
    // Must equal the number of checkpoints in the ring, one per side.
    trigger->cyclesForLap = sides;
    auto* line = check->addComponent<pl::ShapeRenderer>();
    line->shape = pl::ShapeKind::Polyline;
    line->points = {pl::Vec2(0.0f, -length / 2.0f), pl::Vec2(0.0f, length / 2.0f)};
    line->closed = false;
    line->width = k == 0 ? kFinishLineWidth : kCheckpointLineWidth;
    line->color = k == 0 ? kFinishLineColor : kCheckpointLineColor;
    line->material = checkpointMaterial;
    ring.push_back(trigger);
  }
  // Linked in a second pass because the first checkpoint needs the last one, which does not exist
  // until the loop above ends.
  for (std::size_t k = 0; k < ring.size(); ++k) {
    ring[k]->next = ring[(k + 1) % ring.size()];
    // The size is added before subtracting because the index is unsigned: in a ring of 4, k = 0
    // gives (0 + 4 - 1) % 4 = 3, where 0 - 1 would wrap to a huge value.
    ring[k]->prev = ring[(k + ring.size() - 1) % ring.size()];
  }
}

}  // namespace game
