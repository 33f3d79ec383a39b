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
  d.field("offset", &BeatPump::offset);
  d.field("bpm", &BeatPump::bpm);
  d.field("strength", &BeatPump::strength);
  d.field("fade", &BeatPump::fade);
  d.field("beatCurve", &BeatPump::beatCurve);
  d.field("gameStarted", &BeatPump::gameStarted).internal();
  d.field("startTime", &BeatPump::startTime).internal();
  d.field("cam", &BeatPump::cam).internal();
  d.field("bps", &BeatPump::bps).internal();
  d.op("GameStarted", &BeatPump::GameStarted);
  d.op("PlayerFailed", &BeatPump::PlayerFailed);
}

void BeatPump::create() {
  cam = object().getComponent<pl::Camera>();
  bps = bpm / 60.0f;
}

void BeatPump::GameStarted() {
  gameStarted = true;
  startTime = clock();
}

void BeatPump::PlayerFailed() { gameStarted = false; }

float BeatPump::PhaseAt(float now) const {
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
  d.field("beatSubdivisionTarget", &SetPlayerBeatSubdivisions::beatSubdivisionTarget);
  d.field("player", &SetPlayerBeatSubdivisions::player).internal();
}

void SetPlayerBeatSubdivisions::update() {
  if (!player) player = scene().findFirst<PlayerController>();
  if (player) player->bpmSubdivisions = beatSubdivisionTarget;
}

void BeatPump::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Camera>(*this, "Camera", "there is no camera to pulse");
}

}  // namespace game
