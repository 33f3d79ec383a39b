#include "run/ProgressCheckTrigger.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "run/ScoreManager.h"

namespace game {

ProgressCheckTrigger::CycleCount& ProgressCheckTrigger::cycleCount() {
  pl::Engine* engine = pl::Engine::current();
  if (!engine) throw std::logic_error("ProgressCheckTrigger::cycleCount: no current engine");
  return engine->modules().get<CycleCount>();
}

ProgressCheckTrigger::CycleCount& ProgressCheckTrigger::shared() const { return engine().modules().get<CycleCount>(); }

namespace {
// A pass counts when the facing is within about 25.8 degrees of the direction.
constexpr float kPassDot = 0.9f;
}  // namespace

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
  CycleCount& c = shared();
  const bool forwardPass = glm::dot(directionVec, forwardDirection) > kPassDot;
  const bool backwardPass = glm::dot(directionVec, -forwardDirection) > kPassDot;

  if (isCurrentActiveTrigger) {
    // Later frames of one contact, or a return to this checkpoint: only a change of direction counts.
    if (forwardPass) {
      if (!c.cycleAccumDirection) {
        c.cycleAccumDirection = true;
        c.cycleAccum = 1;
      }
    } else if (backwardPass) {
      if (c.cycleAccumDirection) {
        c.cycleAccumDirection = false;
        c.cycleAccum = 1;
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
    if (isFinishLine && c.cycleAccum >= cyclesForLap) {
      AddPoint(false);
      scored = true;
    }
  }
  bool direction;
  if (prev && prev->isCurrentActiveTrigger && forwardPass) {
    prev->isCurrentActiveTrigger = false;
    if (isFinishLine && c.cycleAccum >= cyclesForLap) {
      AddPoint(true);
      scored = true;
    }
    direction = true;
  } else if (cameBack) {
    direction = false;
  } else {
    c.cycleAccum = 1;  // no neighbour was passed in the matching direction
    return;
  }
  if (c.cycleAccumDirection == direction) {
    if (!scored) c.cycleAccum += 1;
  } else {
    c.cycleAccumDirection = direction;
    c.cycleAccum = 1;
  }
}

void ProgressCheckTrigger::AddPoint(bool forward) {
  CycleCount& c = shared();
  c.cycleAccum = 1;
  c.cycleAccumDirection = forward;
  if (scoreManager) scoreManager->AddPoints(forward ? 1 : -1);
}

void ProgressCheckTrigger::PlayerFailed() {
  CycleCount& c = shared();
  c.cycleAccum = 1;
  c.cycleAccumDirection = true;
  isCurrentActiveTrigger = false;
}

}  // namespace game
