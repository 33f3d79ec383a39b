#pragma once
// A checkpoint laid across the track (on a trigger collider), linked to its neighbours into a
// ring. The player reports each contact with "Triggered" and its facing; passes in one direction
// are counted in a count shared by all checkpoints, and the finish line scores a lap (+1 forwards,
// -1 backwards) once the count has reached cyclesForLap.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "run/RunEvents.h"

namespace game {

class ScoreManager;

class ProgressCheckTrigger : public pl::Component, public IFailureResponder {
  PL_COMPONENT(ProgressCheckTrigger)

 public:
  bool isFinishLine = false;
  pl::Ref<ProgressCheckTrigger> next;
  pl::Ref<ProgressCheckTrigger> prev;
  bool isCurrentActiveTrigger = false;
  pl::Vec2 forwardDirection{0.0f, 0.0f};  // local in scene data, world after creation
  int cyclesForLap = 4;
  pl::Ref<ScoreManager> scoreManager;

  // Shared by every checkpoint (class-wide): consecutive passes in one direction. They belong to
  // the current engine (from 1 and true when it starts) and keep their values across scene loads.
  static int& cycleAccum();
  static bool& cycleAccumDirection();  // true: forward

  static void describe(pl::Describe<ProgressCheckTrigger>& d);

  void Triggered(pl::Vec2 directionVec);
  void AddPoint(bool forward);
  void PlayerFailed() override;

  // Its collider, its direction, its links, and whether it hides a wall from the auto-pilot.
  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
};

// The rings as a whole: each closes, has one finish line, and a lap count equal to its length.
void checkCheckpointRings(pl::SceneCheck& check);

}  // namespace game
