/*
 * Moves a streaming target through the terrain and keeps a camera trailing it. Each update of the
 * flyer gathers keys, touches and drag into one set of inputs, lets any of them end automatic
 * flight, then advances either along a swinging heading or as steered. Yaw and pitch are the state
 * both modes share, so control passes over without a jump in heading. The camera reads only its
 * target's position and forward direction, and eases towards a place derived from them.
 */
#include "voxel/scene/TargetFlyer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/ui/Gui.h"

namespace VoxelEngine {

namespace {

// Pitch is applied first, about x, then yaw about the world's y, so the result never rolls.
// Applied to +z, a yaw of 90 gives +x, and a positive pitch tips it downwards.
pl::Quat YawPitch(float yawDeg, float pitchDeg) {
  return glm::angleAxis(glm::radians(yawDeg), pl::Vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(pitchDeg), pl::Vec3(1, 0, 0));
}

int FingersHeld(const pl::Input& in) {
  return static_cast<int>(std::count_if(in.touches().begin(), in.touches().end(), [](const pl::Touch& t) {
    return t.phase != pl::TouchPhase::Ended && t.phase != pl::TouchPhase::Canceled;
  }));
}

}  // namespace

void TargetFlyer::describe(pl::Describe<TargetFlyer>& d) {
  d.doc(
      "The terrain scene's streaming target: flies an automatic path until flying keys, a drag or a touch hand it to the user (P: automatic again)");
  d.field("automatic", &TargetFlyer::automatic).doc("Flies the automatic path");
  d.field("speed", &TargetFlyer::speed).between(0, 1000).doc("Flying speed (LeftShift: four times)").unit("voxels/s");
  d.field("turnDegreesPerSecond", &TargetFlyer::turnDegreesPerSecond)
      .between(0, 3600)
      .doc("Turn rate with the turn keys")
      .unit("degrees/s");
  d.field("mouseDegreesPerPixel", &TargetFlyer::mouseDegreesPerPixel)
      .between(0, 10)
      .doc("Look turn per pixel of drag")
      .unit("degrees/px");
  d.field("pathSwingDegrees", &TargetFlyer::pathSwingDegrees)
      .doc("The automatic heading swings this far either side")
      .unit("degrees");
  d.field("pathPeriod", &TargetFlyer::pathPeriod).doc("Time of one full swing of the automatic heading").unit("s");
  d.field("yaw", &TargetFlyer::yaw).doc("Heading about +y; 0 flies along +z").unit("degrees");
  d.field("pitch", &TargetFlyer::pitch).doc("Pitch; positive looks down").unit("degrees");
}

// The swing is zero at its start time, so the path sets out along the yaw the object was given.
void TargetFlyer::create() {
  pathBase_ = yaw;
  pathStart_ = clock();
}

// With a base of 10, a swing of 30 and a period of 20 s, the heading is 40 after 5 s and -20 after
// 15 s. A period of zero or less holds the base heading.
float TargetFlyer::PathYaw(float time) const {
  const float phase = pathPeriod > 0.0f ? (time - pathStart_) / pathPeriod : 0.0f;
  return pathBase_ + pathSwingDegrees * std::sin(phase * 6.2831853f);
}

void TargetFlyer::update() {
  const pl::Input& in = engine().input();
  const float step = dt();
  float forward = 0.0f, turn = 0.0f, rise = 0.0f;
  if (in.keyHeld(pl::Key::W) || in.keyHeld(pl::Key::Up)) forward += 1.0f;
  if (in.keyHeld(pl::Key::S) || in.keyHeld(pl::Key::Down)) forward -= 1.0f;
  if (in.keyHeld(pl::Key::D) || in.keyHeld(pl::Key::Right)) turn += 1.0f;
  if (in.keyHeld(pl::Key::A) || in.keyHeld(pl::Key::Left)) turn -= 1.0f;
  if (in.keyHeld(pl::Key::E)) rise += 1.0f;
  if (in.keyHeld(pl::Key::Q)) rise -= 1.0f;
  // On a touch screen the first finger looks (it works the primary button); a second finger
  // held anywhere flies forward, so one hand steers while the other flies.
  if (FingersHeld(in) >= 2) forward = std::min(1.0f, forward + 1.0f);

  // A press on an overlay button is not a drag.
  if (in.mouseButtonDown() && !pl::Gui::coveredLastFrame(engine(), in.mousePosition())) {
    // Starting from the press position makes the first frame's drag zero, so a click without
    // movement does not end automatic flight.
    dragging_ = true;
    lastMouse_ = in.mousePosition();
  }
  if (!in.mouseButtonHeld()) dragging_ = false;
  pl::Vec2 drag{0.0f};
  if (dragging_) {
    drag = in.mousePosition() - lastMouse_;
    lastMouse_ = in.mousePosition();
  }

  if (forward != 0.0f || turn != 0.0f || rise != 0.0f || drag != pl::Vec2(0.0f)) automatic = false;
  // Tested after the inputs above, so P wins for this frame even with a flying key down; if that
  // key stays held, the next update returns to manual flight. The path restarts from the current
  // yaw, which avoids a sudden turn.
  if (in.keyDown(pl::Key::P) && !automatic) {
    automatic = true;
    pathBase_ = yaw;
    pathStart_ = clock();
    pitch = 0.0f;
  }

  pl::Object& o = object();
  pl::Vec3 pos = o.position();
  if (automatic) {
    yaw = PathYaw(clock());
    pos += YawPitch(yaw, 0.0f) * pl::Vec3(0, 0, 1) * speed * step;
  } else {
    const float fast = in.keyHeld(pl::Key::LeftShift) ? 4.0f : 1.0f;
    // The turn keys give a rate and are scaled by the frame time; a drag is already a distance
    // covered this frame and is not.
    yaw += turn * turnDegreesPerSecond * step + drag.x * mouseDegreesPerPixel;
    // The pointer's y grows upwards: dragging up looks up.
    pitch = std::clamp(pitch - drag.y * mouseDegreesPerPixel, -85.0f, 85.0f);
    pos += YawPitch(yaw, pitch) * pl::Vec3(0, 0, 1) * (forward * speed * fast * step);
    // Rising follows the world's y whatever the pitch, unlike forward flight, which goes where the
    // target looks.
    pos.y += rise * speed * fast * step;
  }
  o.setPosition(pos);
  o.setRotation(YawPitch(yaw, pitch));
}

void FollowCamera::describe(pl::Describe<FollowCamera>& d) {
  d.doc("Keeps its camera behind and above a target, looking at it, easing towards that place");
  d.field("target", &FollowCamera::target).doc("Object followed");
  d.field("distance", &FollowCamera::distance).doc("How far behind the target the camera sits").unit("world units");
  d.field("height", &FollowCamera::height).doc("How far above the target the camera sits").unit("world units");
  d.field("stiffness", &FollowCamera::stiffness).doc("How tightly the camera follows; larger is tighter").unit("1/s");
  d.field("lookHeight", &FollowCamera::lookHeight)
      .doc("The camera looks at the target moved this far up (negative: below)")
      .unit("world units");
}

// Builds the rotation that takes +z to dir, with its x axis kept level. dir must not be zero,
// which Follow checks before calling.
pl::Quat FollowCamera::LookRotation(const pl::Vec3& dir) {
  const pl::Vec3 f = glm::normalize(dir);
  pl::Vec3 r = glm::cross(pl::Vec3(0, 1, 0), f);
  if (glm::dot(r, r) < 1e-8f) r = pl::Vec3(1, 0, 0);  // looking straight up or down
  r = glm::normalize(r);
  const pl::Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// A step of 1 puts the camera at its place at once instead of easing in from where it was.
void FollowCamera::create() { Follow(1.0f); }

// Covers a share of the remaining gap: a stiffness of 5 and a frame of 0.02 s close a tenth of it.
// The cap stops a long frame from overshooting the goal.
void FollowCamera::lateUpdate() { Follow(std::min(1.0f, stiffness * dt())); }

void FollowCamera::Follow(float t) {
  pl::Object* tgt = target.get();
  if (tgt == nullptr) return;
  pl::Vec3 back = tgt->forward();
  // Flattened so that the target's pitch does not swing the camera over or under it. A target
  // looking straight up or down has no heading left, and +z stands in.
  back.y = 0.0f;
  back = glm::dot(back, back) > 1e-6f ? glm::normalize(back) : pl::Vec3(0, 0, 1);
  const pl::Vec3 goal = tgt->position() - back * distance + pl::Vec3(0, height, 0);
  pl::Object& o = object();
  const pl::Vec3 pos = o.position() + (goal - o.position()) * t;
  o.setPosition(pos);
  // Measured from the eased position, not the goal, so the camera aims at the target even while it
  // lags behind.
  const pl::Vec3 look = tgt->position() + pl::Vec3(0, lookHeight, 0) - pos;
  if (glm::dot(look, look) > 1e-6f) o.setRotation(LookRotation(look));
}

}  // namespace VoxelEngine
