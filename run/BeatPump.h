#pragma once
// Pulses the zoom (orthographic size) of the camera on its object in time with the music while a
// run is under way, and SetPlayerBeatSubdivisions, which sets the current player's tempo divisor.
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "run/RunEvents.h"

namespace pl {
class Camera;
}

namespace game {

class PlayerController;

class BeatPump : public pl::Component, public IStartGameResponder, public IFailureResponder {
  PL_COMPONENT(BeatPump)

 public:
  float offset = 0.0f;  // seconds added to the run's time before the phase is taken
  float bpm = 140.0f;
  float strength = 0.0f;  // world units per unit of the curve
  float fade = 0.0f;      // share of the scaled curve value added each frame, 0 to 1
  pl::Curve beatCurve;    // pulse over one beat, phase 0 to 1
  bool gameStarted = false;
  float startTime = 0.0f;
  pl::Ref<pl::Camera> cam;
  float bps = 0.0f;

  static void describe(pl::Describe<BeatPump>& d);

  void GameStarted() override;
  void PlayerFailed() override;

  // The beat phase in [0, 1) at clock `now`.
  float PhaseAt(float now) const;

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void lateUpdate() override;
};

class SetPlayerBeatSubdivisions : public pl::Component {
  PL_COMPONENT(SetPlayerBeatSubdivisions)

 public:
  float beatSubdivisionTarget = 1.0f;
  pl::Ref<PlayerController> player;

  static void describe(pl::Describe<SetPlayerBeatSubdivisions>& d);

 protected:
  void update() override;
};

}  // namespace game
