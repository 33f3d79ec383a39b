/*
 * Runs the player's marker from its spawn to its failure. create() starts the grow-in, during
 * which update() does nothing; then WaitForStart() watches the input until a run begins, and from
 * there each update derives the speed from the tempo, lets the tutorial and the auto-pilot reduce
 * it, moves and casts for contacts, and last reads the turn input. Turns run beside this as the
 * DoTurn() routine, which alters the rotation that later moves follow. Fail() ends it for good:
 * the object is destroyed and GameStateManager supplies a new one.
 */
#include "run/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/Renderers.h"
#include "engine/ui/EventSystem.h"
#include "run/GameStateManager.h"
#include "run/PlayerCasts.h"
#include "run/RunEvents.h"
#include "run/ScoreManager.h"

namespace game {

namespace {

constexpr const char* kTutorialTag = "TutorialInstructions";
constexpr float kBringInSeconds = 0.5f;
// The rear corners of the marker, behind its centre on its left and on its right.
const pl::Vec3 kRearLeft(-PlayerController::kProbeBack, PlayerController::kProbeSide, 0.0f);
const pl::Vec3 kRearRight(-PlayerController::kProbeBack, -PlayerController::kProbeSide, 0.0f);
// A cast covers the stretch from its move's rear corners (0.3 behind the new centre) up to the
// old centre; the stretches of successive moves join when a move is at most half of 0.3.
constexpr float kLongestContactMove = 0.15f;
// The slow-downs keep this much room to a wall ahead.
constexpr float kWallMargin = PlayerController::kWallMargin;

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Rises from 0 to 1 while x goes from 0 to 1 and falls back while x goes from 1 to 2.
float pingPong1(float x) {
  // Taking x modulo 2 makes the wave repeat: 3.25 becomes 1.25 and gives 0.75.
  const float t = x - 2.0f * std::floor(x / 2.0f);
  return t <= 1.0f ? t : 2.0f - t;
}

// Equal ends would divide by zero, so they give 0.
float inverseLerp01(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

pl::Vec2 xy(const pl::Vec3& v) { return {v.x, v.y}; }

}  // namespace

void PlayerController::describe(pl::Describe<PlayerController>& d) {
  d.doc(
      "The player's marker: grows in at the spawn point, waits for the start input, then runs along its facing (local +x) at a tempo-derived speed, turning clockwise on each tap, click or Space; fails on the first wall");
  d.field("turnDuration", &PlayerController::turnDuration).doc("Time one turn of rotAmount takes").unit("s");
  d.field("speed", &PlayerController::speed)
      .doc(
          "Starting speed; while running it is min(maxSpeed, bpm / 60 / bpmSubdivisions × optimalCycleLength), slowed near a wall ahead while the score is 0")
      .unit("world units/s");
  d.field("isMoving", &PlayerController::isMoving).internal().doc("The run is under way");
  d.field("failedParticleEffect", &PlayerController::failedParticleEffect)
      .doc("Object (a template) copied at the marker's place when it fails");
  d.field("maxSpeed", &PlayerController::maxSpeed).doc("Top speed").unit("world units/s");
  d.field("easterEggSequence", &PlayerController::easterEggSequence)
      .doc("Keys that, typed in order while the marker waits, start an auto-pilot run (never scored)");
  d.field("isEasterEgg", &PlayerController::isEasterEgg).internal().doc("This run is an auto-pilot run");
  d.field("easterEggTurnDistance", &PlayerController::easterEggTurnDistance)
      .doc("Auto-pilot: distance from a rear corner to the wall ahead at which it turns, at the starting speed")
      .unit("world units");
  d.field("easterEggTurnDistanceHighSpeed", &PlayerController::easterEggTurnDistanceHighSpeed)
      .doc("Auto-pilot: the same distance at maxSpeed (blended between by speed)")
      .unit("world units");
  d.field("rotAmount", &PlayerController::rotAmount).doc("Clockwise turn per tap").unit("degrees");
  d.field("bpm", &PlayerController::bpm).doc("Tempo the speed follows (the level's music tempo)").unit("beats/min");
  d.field("optimalCycleLength", &PlayerController::optimalCycleLength)
      .doc("Distance run in one beat (at bpmSubdivisions 1)")
      .unit("world units/beat");
  d.field("bpmSubdivisions", &PlayerController::bpmSubdivisions)
      .doc("Divides the speed: 2 runs at half speed (set by SetPlayerBeatSubdivisions)");
  d.field("tutorialDistance", &PlayerController::tutorialDistance)
      .doc(
          "While the score is -1 to 1, a wall nearer than this ahead flashes the tap hint (at score 0 it also slows the marker)")
      .unit("world units");
  d.field("tutorialSprite", &PlayerController::tutorialSprite)
      .internal()
      .doc("The tap hint's sprite, found below the object tagged \"TutorialInstructions\"");
  d.field("tutorialRoot", &PlayerController::tutorialRoot).internal().doc("The object tagged \"TutorialInstructions\"");
  d.field("easterEggSequenceIndex", &PlayerController::easterEggSequenceIndex)
      .internal()
      .doc("How many keys of the auto-pilot sequence have been typed");
  d.field("scoreManager", &PlayerController::scoreManager)
      .internal()
      .doc("The scene's ScoreManager, found at creation");
  d.field("gameStateManager", &PlayerController::gameStateManager)
      .internal()
      .doc("The scene's GameStateManager, found at creation");
  d.field("isTurning", &PlayerController::isTurning).internal().doc("A turn is under way (a tap meanwhile is dropped)");
  d.field("isAnimating", &PlayerController::isAnimating)
      .internal()
      .doc("The grow-in (0.5 s) is under way: no input or movement");
  d.field("minSpeed", &PlayerController::minSpeed)
      .internal()
      .doc("speed at creation, the low end of the auto-pilot's turn distance")
      .unit("world units/s");
  d.field("bps", &PlayerController::bps).internal().doc("bpm / 60").unit("beats/s");
}

pl::Vec2 PlayerController::facing() const { return xy(object().right()); }

// With bpm 120 and optimalCycleLength 4, two beats a second give 8 units a second; bpmSubdivisions
// 2 halves that to 4.
float PlayerController::RunSpeed() const {
  return std::min(maxSpeed, bpm / 60.0f / bpmSubdivisions * optimalCycleLength);
}

// Blends the two turn distances by where atSpeed lies between slowest and maxSpeed: with 4 and 8
// as the ends, speed 6 gives the midpoint. A marker slowed below slowest still gets
// easterEggTurnDistance, because the share is clamped.
float PlayerController::AutoPilotTurnDistance(float atSpeed, float slowest) const {
  return easterEggTurnDistance +
         (easterEggTurnDistanceHighSpeed - easterEggTurnDistance) * inverseLerp01(slowest, maxSpeed, atSpeed);
}

void PlayerController::check(pl::SceneCheck& check) const {
  // The casts start inside the marker: a collider of its own would be the first thing they meet.
  if (const auto* collider = object().getComponent<pl::Collider2D>())
    check.report(*collider, "", "the player's object has a collider: its own casts hit it and the run fails at once");
}

void PlayerController::create() {
  // Kept before update() overwrites speed, as the auto-pilot needs the starting value.
  minSpeed = speed;
  bps = bpm / 60.0f;
  gameStateManager = scene().findFirst<GameStateManager>();
  scoreManager = scene().findFirst<ScoreManager>();
  if (pl::Object* root = scene().findWithTag(kTutorialTag)) {
    tutorialRoot = root;
    tutorialSprite = root->getComponentInChildren<pl::SpriteRenderer>();
  }
  startRoutine(BringInAnimation());
  // Announced last, so that responders find a player whose references are already set.
  pl::broadcast(scene(), &ISpawnResponder::PlayerSpawned);
}

pl::Routine PlayerController::BringInAnimation() {
  isAnimating = true;
  pl::Object& self = object();
  self.setLocalScale(pl::Vec3(0.0f));
  const pl::Vec3 from(0.0f), to(1.0f);
  const float t0 = clock();
  const float t1 = t0 + kBringInSeconds;
  while (clock() < t1) {
    self.setLocalScale(from + (to - from) * clamp01((clock() - t0) / kBringInSeconds));
    co_await nextFrame();
  }
  // The loop ends without a write at full time, so the exact final scale is set here.
  self.setLocalScale(to);
  isAnimating = false;
}

// Interpolates from the start rotation by elapsed time, so uneven frames add no error. With
// turnDuration 0 the loop is skipped, nothing is divided by it and the turn is done at once.
pl::Routine PlayerController::DoTurn() {
  if (isTurning) co_return;  // a request during a turn is dropped, not queued
  isTurning = true;
  pl::Object& self = object();
  const float t0 = clock();
  const float t1 = t0 + turnDuration;
  const pl::Quat r0 = self.rotation();
  // Multiplying on the right turns about the marker's own z axis, and the minus sign makes it
  // clockwise.
  const pl::Quat r1 = r0 * pl::eulerDegrees({0.0f, 0.0f, -rotAmount});
  while (clock() < t1) {
    self.setRotation(glm::slerp(r0, r1, (clock() - t0) / turnDuration));
    co_await nextFrame();
  }
  self.setRotation(r1);
  isTurning = false;
}

void PlayerController::TintTowards(const pl::Color& c, float tint) {
  if (!tutorialSprite) return;
  pl::Color& color = tutorialSprite->color;
  color = color + (c - color) * tint;
}

bool PlayerController::StartInput() const {
  const pl::Engine& e = engine();
  const pl::Input& in = e.input();
  if (e.app().isMobile) {
    const auto& touches = in.touches();
    // Only the first touch counts, and one on a UI element is ignored, so pressing a level button
    // does not start a run.
    return !touches.empty() && touches.front().phase == pl::TouchPhase::Began &&
           !pl::isTouchOverUI(e, touches.front().id);
  }
  return (in.mouseButtonDown() && !pl::isPointerOverUI(e)) || in.keyDown(pl::Key::Space);
}

void PlayerController::WaitForStart(float now) {
  // At 60 frames a second this is 0.25; the clamp stops a frame longer than 1/15 s from
  // overshooting the colour.
  const float tint = clamp01(15.0f * dt());
  // A full wave takes 2 units of x, so the waiting hint fades in and out once a second.
  TintTowards({1, 1, 1, pingPong1(2.0f * now)}, tint);
  if (StartInput()) {
    isMoving = true;
    pl::broadcast(scene(), &IStartGameResponder::GameStarted);
  }
  // The auto-pilot sequence is watched in the same frame, whatever the start input did.
  if (easterEggSequenceIndex >= static_cast<int>(easterEggSequence.size())) {
    // Reached on the update after the last key, because the size is tested before the index is
    // advanced; that test also keeps the lookup below in range. An empty sequence passes it at
    // once.
    isMoving = true;
    isEasterEgg = true;
    pl::broadcast(scene(), &IStartGameResponder::GameStarted);
  } else if (engine().input().keyDown(easterEggSequence[static_cast<std::size_t>(easterEggSequenceIndex)])) {
    // A wrong key does not reset the count.
    ++easterEggSequenceIndex;
  }
}

void PlayerController::TutorialCue(float now, float tint) {
  // Without a ScoreManager the score counts as 0, so the hint and the slow-down stay active.
  const int s = scoreManager ? scoreManager->curScore : 0;
  if (std::abs(s) >= 2) {
    TintTowards({1, 0, 0, 0}, tint);
    return;
  }
  const auto hit = rayCast(scene(), xy(object().position()), facing());
  if (!hit) return;  // the sprite keeps its colour
  // The cast reports one contact, so a trigger in front of a wall hides the wall from the hint.
  if (!hit->isTrigger && hit->distance > 0.0f && hit->distance <= tutorialDistance) {
    if (s == 0) {
      const float room = std::clamp(hit->distance - kWallMargin, 0.0f, tutorialDistance) / tutorialDistance;
      // A room of 2 in a tutorialDistance of 4 halves the speed. The lower bound of 0.01 keeps the
      // marker creeping where it would otherwise stand still.
      speed *= std::clamp(room, 0.01f, 1.0f);
    }
    TintTowards({1, 0, 0, pingPong1(5.0f * now)}, tint);
  } else {
    TintTowards({1, 0, 0, 0}, tint);
  }
}

// Returns false when Escape has ended the run, which tells update() to leave the marker alone.
// Each rear corner looks ahead in turn, so a wall seen by both slows the marker twice in one
// frame.
bool PlayerController::SteerAutoPilot() {
  pl::Object& self = object();
  for (const pl::Vec3& probe : {kRearLeft, kRearRight}) {
    const float reach = AutoPilotTurnDistance(speed, minSpeed);
    const auto hit = rayCast(scene(), xy(self.transformPoint(probe)), facing());
    if (!hit || hit->isTrigger) continue;
    // A wall at kWallMargin plus half of reach halves the speed, and one at kWallMargin plus reach
    // or farther leaves it unchanged.
    speed *= clamp01(std::max(hit->distance - kWallMargin, 0.0f) / reach);
    if (hit->distance < reach) {
      // With a turn distance this short, the marker is first set 0.25 away along the wall's
      // normal, which gives it room to turn.
      if (reach <= 0.25f) self.setPosition(self.position() + pl::Vec3(hit->normal * 0.25f, 0.0f));
      // If both corners ask, DoTurn() drops the second request while the first turn is under way.
      startRoutine(DoTurn());
    }
  }
  if (engine().input().keyDown(pl::Key::Escape)) {
    Fail();
    return false;
  }
  return true;
}

void PlayerController::update() {
  if (isAnimating || failed_) return;
  const float now = clock();
  if (!isMoving) {
    WaitForStart(now);
    // Returning here keeps the tap that starts the run from also turning the marker.
    return;
  }
  const float tint = clamp01(15.0f * dt());
  // Computed afresh in each frame, so the slow-downs below do not add up over time. bps dates from
  // creation, while bpmSubdivisions may change from frame to frame.
  speed = std::min(maxSpeed, bps / bpmSubdivisions * optimalCycleLength);  // RunSpeed() with the live fields
  TutorialCue(now, tint);
  if (isEasterEgg && !SteerAutoPilot()) return;

  // The contact casts reach from the position before a move back to the rear corners after it,
  // which leaves no gap between frames only for short moves. A slow frame (a busy phone) moves
  // further: it is split into moves short enough that a checkpoint or a thin wall cannot fall
  // between two casts. At 60 frames a second there is one move up to the top speed.
  pl::Object& self = object();
  const float distance = speed * dt();
  // At 8 units a second a frame of 0.1 s covers 0.8, which becomes 6 moves of 0.133. The cap of
  // 1000 bounds the number of casts, not the distance covered.
  const int moves = distance > kLongestContactMove
                        ? static_cast<int>(std::ceil(std::min(distance, 1000.0f) / kLongestContactMove))
                        : 1;
  for (int i = 0; i < moves; ++i) {
    const pl::Vec3 p0 = self.position();
    self.setPosition(p0 + pl::Vec3(facing() * (distance / static_cast<float>(moves)), 0.0f));

    auto hit = lineCast(scene(), xy(p0), xy(self.transformPoint(kRearLeft)));
    // One contact is handled per move: the right corner is cast only when the left one met
    // nothing.
    if (!hit) hit = lineCast(scene(), xy(p0), xy(self.transformPoint(kRearRight)));
    if (hit) {
      if (hit->isTrigger) {
        // Successive casts overlap, so a trigger may get this message several times in one
        // passage.
        hit->object->sendMessage("Triggered", facing());
      } else {
        Fail();
        // Fail() has handed the marker over for destruction, so it must not move on or read input.
        return;
      }
    }
  }

  const pl::Input& in = engine().input();
  if (in.keyDown(pl::Key::Space)) startRoutine(DoTurn());
  else if (in.mouseButtonDown() && !isTurning) startRoutine(DoTurn());
}

// failed_ is set first, so a call back into here from the steps below returns at once.
// GameStateManager::Failed() comes before the broadcast, as its declaration asks, and the
// particles take the marker's pose before it is destroyed.
void PlayerController::Fail() {
  if (failed_) return;
  failed_ = true;
  if (gameStateManager) gameStateManager->Failed();
  isMoving = false;
  pl::Object& self = object();
  if (failedParticleEffect) scene().instantiate(*failedParticleEffect, self.position(), self.rotation());
  pl::broadcast(scene(), &IFailureResponder::PlayerFailed);
  scene().destroy(&self);
}

}  // namespace game
