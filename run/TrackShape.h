#pragma once
// A level's track described by its shape: a regular polygon lane between an outer and an inner
// wall. When its object wakes, it builds under that object everything a run needs from the track:
//   OuterWall, InnerWall              solid edge colliders with their drawn outlines;
//   Checkpoints/Check0..CheckN-1      one trigger per side, across the lane, linked into a ring
//                                     (Check0 is the finish line, cyclesForLap = sides);
//   SpawnPoint                        where the level's GameStateManager spawns its players;
//   a copy of hintTemplate            the tap hint, where the first side's lane ends.
// The corners of both walls lie on rays from the centre, the first at startAngle, the others
// following clockwise, so a player that spawns facing along the first side and turns clockwise
// goes round the track forwards. Positions along a side are fractions of the lane's middle line
// on that side (0 at its first corner, 1 at its last).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace game {

class TrackShape : public pl::Component {
  PL_COMPONENT(TrackShape)

 public:
  int sides = 4;
  pl::Vec2 centre{0.0f, 0.0f};  // in the object's plane
  float startAngle = 90.0f;     // degrees counter-clockwise from +x, towards the first corner
  float outerApothem = 5.0f;    // centre to the middle of each outer side
  float laneWidth = 2.5f;       // outer wall to inner wall, measured square to the sides
  float wallWidth = 0.16f;      // drawn width of the wall outlines
  float checkpointAt = 0.25f;   // along each side
  float checkpointGap = 0.05f;  // left open between a checkpoint's ends and the walls
  float spawnAt = 0.5f;         // along the first side
  float hintAt = 1.0f;          // along the first side
  pl::AssetRef<pl::Material> wallMaterial;
  pl::AssetRef<pl::Material> checkpointMaterial;
  pl::Ref<pl::Object> hintTemplate;  // optional: an object tagged "TutorialInstructions"

  static void describe(pl::Describe<TrackShape>& d);

  // The wall corners, clockwise from the first one, in the object's plane.
  std::vector<pl::Vec2> OuterCorners() const;
  std::vector<pl::Vec2> InnerCorners() const;
  // The point at `t` along side `side` of the lane's middle line, and that side's heading in degrees.
  pl::Vec2 LanePoint(int side, float t) const;
  float SideHeading(int side) const;

 protected:
  void wake() override;

 private:
  std::vector<pl::Vec2> Corners(float apothem) const;
  void BuildWall(pl::Object& wall, const std::vector<pl::Vec2>& corners);
  void BuildCheckpoints(pl::Object& parent);
};

}  // namespace game
