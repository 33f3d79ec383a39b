#include "run/ProgressCheckTrigger.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "run/ScoreManager.h"

namespace game {

int ProgressCheckTrigger::cycleAccum = 1;
bool ProgressCheckTrigger::cycleAccumDirection = true;

namespace {
// A pass counts when the facing is within about 25.8 degrees of the direction.
constexpr float kPassDot = 0.9f;
}  // namespace

void ProgressCheckTrigger::describe(pl::Describe<ProgressCheckTrigger>& d) {
  d.doc(
      "A checkpoint across the track on a trigger collider, linked into a ring; the finish line scores a lap once enough checkpoints were passed in one direction");
  d.field("isFinishLine", &ProgressCheckTrigger::isFinishLine)
      .doc("Passing it after cyclesForLap checkpoints in one direction scores +1 forwards or -1 backwards");
  d.field("next", &ProgressCheckTrigger::next).doc("The next checkpoint going forwards");
  d.field("prev", &ProgressCheckTrigger::prev).doc("The previous checkpoint going forwards");
  d.field("isCurrentActiveTrigger", &ProgressCheckTrigger::isCurrentActiveTrigger)
      .internal()
      .doc("The checkpoint passed last");
  d.field("forwardDirection", &ProgressCheckTrigger::forwardDirection)
      .doc("Direction of a forward pass, in the checkpoint's local xy plane (world after creation)");
  d.field("cyclesForLap", &ProgressCheckTrigger::cyclesForLap)
      .doc("Consecutive passes in one direction (the checkpoints of the ring) that make a lap");
  d.field("scoreManager", &ProgressCheckTrigger::scoreManager)
      .internal()
      .doc("The scene's ScoreManager, found at creation");
  d.op("Triggered", &ProgressCheckTrigger::Triggered)
      .doc("Counts a pass in the player's direction (its facing)")
      .message("the player's contact cast, each frame it meets the checkpoint's trigger collider");
  d.op("AddPoint", &ProgressCheckTrigger::AddPoint).doc("Scores a lap: +1 when forward is true, else -1");
  d.op("PlayerFailed", &ProgressCheckTrigger::PlayerFailed)
      .doc("Forgets the passes counted so far")
      .message(kFailedSender);
}

void ProgressCheckTrigger::create() {
  scoreManager = scene().findFirst<ScoreManager>();
  // Rotation only: the checkpoint's scale must not stretch the direction.
  const pl::Vec3 world = object().rotation() * pl::Vec3(forwardDirection, 0.0f);
  forwardDirection = pl::Vec2(world.x, world.y);
}

void ProgressCheckTrigger::Triggered(pl::Vec2 directionVec) {
  const bool forwardPass = glm::dot(directionVec, forwardDirection) > kPassDot;
  const bool backwardPass = glm::dot(directionVec, -forwardDirection) > kPassDot;

  if (isCurrentActiveTrigger) {
    // Later frames of one contact, or a return to this checkpoint: only a change of direction counts.
    if (forwardPass) {
      if (!cycleAccumDirection) {
        cycleAccumDirection = true;
        cycleAccum = 1;
      }
    } else if (backwardPass) {
      if (cycleAccumDirection) {
        cycleAccumDirection = false;
        cycleAccum = 1;
      }
    }
    return;
  }

  isCurrentActiveTrigger = true;
  bool scored = false;
  bool cameBack = false;
  if (next && next->isCurrentActiveTrigger && backwardPass) {
    next->isCurrentActiveTrigger = false;
    cameBack = true;
    if (isFinishLine && cycleAccum >= cyclesForLap) {
      AddPoint(false);
      scored = true;
    }
  }
  bool direction;
  if (prev && prev->isCurrentActiveTrigger && forwardPass) {
    prev->isCurrentActiveTrigger = false;
    if (isFinishLine && cycleAccum >= cyclesForLap) {
      AddPoint(true);
      scored = true;
    }
    direction = true;
  } else if (cameBack) {
    direction = false;
  } else {
    cycleAccum = 1;  // no neighbour was passed in the matching direction
    return;
  }
  if (cycleAccumDirection == direction) {
    if (!scored) cycleAccum += 1;
  } else {
    cycleAccumDirection = direction;
    cycleAccum = 1;
  }
}

void ProgressCheckTrigger::AddPoint(bool forward) {
  cycleAccum = 1;
  cycleAccumDirection = forward;
  if (scoreManager) scoreManager->AddPoints(forward ? 1 : -1);
}

void ProgressCheckTrigger::PlayerFailed() {
  cycleAccum = 1;
  cycleAccumDirection = true;
  isCurrentActiveTrigger = false;
}

}  // namespace game
