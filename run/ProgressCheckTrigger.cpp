#include "run/ProgressCheckTrigger.h"

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "run/ScoreManager.h"

namespace game {

namespace {
// A pass counts when the facing is within about 25.8 degrees of the direction.
constexpr float kPassDot = 0.9f;

// The checkpoints' shared count, one per engine.
struct LapCount {
  int cycleAccum = 1;
  bool cycleAccumDirection = true;
};
}  // namespace

int& ProgressCheckTrigger::cycleAccum() {
  return pl::currentContext<LapCount>("ProgressCheckTrigger::cycleAccum").cycleAccum;
}
bool& ProgressCheckTrigger::cycleAccumDirection() {
  return pl::currentContext<LapCount>("ProgressCheckTrigger::cycleAccumDirection").cycleAccumDirection;
}

void ProgressCheckTrigger::describe(pl::Describe<ProgressCheckTrigger>& d) {
  d.field("isFinishLine", &ProgressCheckTrigger::isFinishLine);
  d.field("next", &ProgressCheckTrigger::next);
  d.field("prev", &ProgressCheckTrigger::prev);
  d.field("isCurrentActiveTrigger", &ProgressCheckTrigger::isCurrentActiveTrigger).internal();
  d.field("forwardDirection", &ProgressCheckTrigger::forwardDirection);
  d.field("cyclesForLap", &ProgressCheckTrigger::cyclesForLap);
  d.field("scoreManager", &ProgressCheckTrigger::scoreManager).internal();
  d.op("Triggered", &ProgressCheckTrigger::Triggered);
  d.op("AddPoint", &ProgressCheckTrigger::AddPoint);
  d.op("PlayerFailed", &ProgressCheckTrigger::PlayerFailed);
}

void ProgressCheckTrigger::create() {
  scoreManager = scene().findFirst<ScoreManager>();
  // Rotation only: the checkpoint's scale must not stretch the direction.
  const pl::Vec3 world = object().rotation() * pl::Vec3(forwardDirection, 0.0f);
  forwardDirection = pl::Vec2(world.x, world.y);
}

void ProgressCheckTrigger::Triggered(pl::Vec2 directionVec) {
  LapCount& laps = engine().modules().get<LapCount>();
  const bool forwardPass = glm::dot(directionVec, forwardDirection) > kPassDot;
  const bool backwardPass = glm::dot(directionVec, -forwardDirection) > kPassDot;

  if (isCurrentActiveTrigger) {
    // Later frames of one contact, or a return to this checkpoint: only a change of direction counts.
    if (forwardPass) {
      if (!laps.cycleAccumDirection) {
        laps.cycleAccumDirection = true;
        laps.cycleAccum = 1;
      }
    } else if (backwardPass) {
      if (laps.cycleAccumDirection) {
        laps.cycleAccumDirection = false;
        laps.cycleAccum = 1;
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
    if (isFinishLine && laps.cycleAccum >= cyclesForLap) {
      AddPoint(false);
      scored = true;
    }
  }
  bool direction;
  if (prev && prev->isCurrentActiveTrigger && forwardPass) {
    prev->isCurrentActiveTrigger = false;
    if (isFinishLine && laps.cycleAccum >= cyclesForLap) {
      AddPoint(true);
      scored = true;
    }
    direction = true;
  } else if (cameBack) {
    direction = false;
  } else {
    laps.cycleAccum = 1;  // no neighbour was passed in the matching direction
    return;
  }
  if (laps.cycleAccumDirection == direction) {
    if (!scored) laps.cycleAccum += 1;
  } else {
    laps.cycleAccumDirection = direction;
    laps.cycleAccum = 1;
  }
}

void ProgressCheckTrigger::AddPoint(bool forward) {
  LapCount& laps = engine().modules().get<LapCount>();
  laps.cycleAccum = 1;
  laps.cycleAccumDirection = forward;
  if (scoreManager) scoreManager->AddPoints(forward ? 1 : -1);
}

void ProgressCheckTrigger::PlayerFailed() {
  LapCount& laps = engine().modules().get<LapCount>();
  laps.cycleAccum = 1;
  laps.cycleAccumDirection = true;
  isCurrentActiveTrigger = false;
}

}  // namespace game
