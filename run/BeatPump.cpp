/*
 * Adds a beat-shaped increment to a camera's orthographic size on each late update of a run, and
 * copies an animatable tempo divisor to the current player. GameStarted() stamps the clock,
 * PhaseAt() turns the time since then into a position within the beat, and lateUpdate() evaluates
 * the curve there. Nothing here takes the zoom back: GameStateManager pulls the same
 * orthographicSize to its calm value once PlayerFailed has ended the run.
 */
#include "run/BeatPump.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Camera.h"
#include "run/PlayerController.h"

namespace game {

void BeatPump::describe(pl::Describe<BeatPump>& d) {
  d.doc("Pulses the zoom of the camera on its object in time with the music while a run is under way");
  d.field("offset", &BeatPump::offset).doc("Added to the run's time before the beat phase is taken").unit("s");
  d.field("bpm", &BeatPump::bpm).doc("Tempo of the pulse").unit("beats/min");
  d.field("strength", &BeatPump::strength).doc("Orthographic size added per unit of the curve").unit("world units");
  d.field("fade", &BeatPump::fade).doc("Share of the scaled curve value added each frame").unit("0-1");
  d.field("beatCurve", &BeatPump::beatCurve).doc("Pulse over one beat, phase 0 to 1");
  d.field("gameStarted", &BeatPump::gameStarted).internal().doc("A run is under way");
  d.field("startTime", &BeatPump::startTime).internal().doc("Game clock at the run's start").unit("s");
  d.field("cam", &BeatPump::cam).internal().doc("The camera on the same object, found at creation");
  d.field("bps", &BeatPump::bps).internal().doc("bpm / 60").unit("beats/s");
  d.op("GameStarted", &BeatPump::GameStarted).doc("Starts the pulse from the beat's start").message(kStartedSender);
  d.op("PlayerFailed", &BeatPump::PlayerFailed).doc("Stops the pulse").message(kFailedSender);
}

void BeatPump::create() {
  cam = object().getComponent<pl::Camera>();
  // The tempo is fixed here, so a bpm changed after creation leaves the pulse as it was.
  bps = bpm / 60.0f;
}

void BeatPump::GameStarted() {
  gameStarted = true;
  startTime = clock();
}

void BeatPump::PlayerFailed() { gameStarted = false; }

float BeatPump::PhaseAt(float now) const {
  // Dropping the whole beats leaves the phase: at 140 beats a minute, one second in with offset 0,
  // 2.33 beats give 0.33. Because floor rounds down, a negative count works too: -0.25 beats give
  // 0.75.
  const float beats = (now - startTime + offset) * bps;
  return beats - std::floor(beats);
}

void BeatPump::lateUpdate() {
  if (!gameStarted || !cam) return;
  // A fixed share per frame, not scaled by dt: the zoom accumulates the curve frame by frame and
  // GameStateManager relaxes it back between runs.
  cam->orthographicSize += std::clamp(fade, 0.0f, 1.0f) * strength * beatCurve.evaluate(PhaseAt(clock()));
}

void SetPlayerBeatSubdivisions::describe(pl::Describe<SetPlayerBeatSubdivisions>& d) {
  d.doc("Sets the current player's tempo divisor every frame (animated by the run's timeline)");
  d.field("beatSubdivisionTarget", &SetPlayerBeatSubdivisions::beatSubdivisionTarget)
      .doc("bpmSubdivisions given to the player: 2 halves its speed");
  d.field("player", &SetPlayerBeatSubdivisions::player)
      .internal()
      .doc("The current player, found again once it is gone");
}

void SetPlayerBeatSubdivisions::update() {
  // The reference empties when a failed player is destroyed, and the search then finds its
  // successor.
  if (!player) player = scene().findFirst<PlayerController>();
  if (player) player->bpmSubdivisions = beatSubdivisionTarget;
}

void BeatPump::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Camera>(*this, "Camera", "there is no camera to pulse");
}

}  // namespace game
