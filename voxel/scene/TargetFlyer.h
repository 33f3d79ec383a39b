#pragma once
// The terrain scene's streaming target. By default it flies an automatic path (steady speed,
// a heading that swings slowly from side to side) so the terrain streams on its own; any flying
// key, a mouse drag or a touch hands it to the user until P is pressed:
//   W / S or Up / Down     forward / back          A / D or Left / Right   turn
//   E / Q                  up / down               LeftShift               four times as fast
//   drag with the mouse    look (turn and pitch)   P                       automatic path again
//   drag with a finger     look                    a second finger held    forward
// It reads its position from its object every frame, so the streaming manager's reset (which
// moves the target to (0, 50, 0)) carries on from there.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace VoxelEngine {

class TargetFlyer : public pl::Component {
  PL_COMPONENT(TargetFlyer)
 public:
  static void describe(pl::Describe<TargetFlyer>& d);

  bool automatic = true;
  float speed = 60.0f;  // voxels per second
  float turnDegreesPerSecond = 90.0f;
  float mouseDegreesPerPixel = 0.25f;
  // The automatic path: the heading swings by pathSwingDegrees either side over pathPeriod s.
  float pathSwingDegrees = 35.0f;
  float pathPeriod = 40.0f;
  float yaw = 0.0f;    // degrees about +y; 0 flies along +z
  float pitch = 0.0f;  // degrees; positive looks down

  // Heading of the automatic path at a game time.
  float PathYaw(float time) const;

 protected:
  void create() override;
  void update() override;

 private:
  float pathBase_ = 0.0f;
  float pathStart_ = 0.0f;
  bool dragging_ = false;
  pl::Vec2 lastMouse_{0.0f};
};

// Keeps its camera behind and above a target, looking at it, easing towards that place.
class FollowCamera : public pl::Component {
  PL_COMPONENT(FollowCamera)
 public:
  static void describe(pl::Describe<FollowCamera>& d);

  pl::Ref<pl::Object> target;
  float distance = 40.0f;
  float height = 18.0f;
  float stiffness = 6.0f;  // per second; larger follows more tightly
  // The camera looks at the target moved this far up (negative: below it, at the ground).
  float lookHeight = 0.0f;

  // Unit quaternion whose forward (+z) is dir and whose up is as near +y as it can be.
  static pl::Quat LookRotation(const pl::Vec3& dir);

 protected:
  void create() override;
  void lateUpdate() override;

 private:
  void Follow(float t);
};

}  // namespace VoxelEngine
