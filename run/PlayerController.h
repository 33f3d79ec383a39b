#pragma once
// The player: a small marker that grows in at the spawn point, waits for the start input, then
// runs along its facing (local +x) at a tempo-derived speed, turns clockwise by rotAmount on each
// tap, click or Space, reports checkpoints it touches and fails on the first wall. A key sequence
// starts an auto-pilot run instead, which steers itself and ends with Escape.
//
// Frames: creation starts the grow-in and raises PlayerSpawned; the grow-in routine scales the
// marker over 0.5 s (no input or movement meanwhile); the per-frame step then waits or moves; a
// turn is a routine resumed once per frame after the per-frame steps.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"

namespace pl {
class SpriteRenderer;
}

namespace game {

class GameStateManager;
class ScoreManager;

// A key sequence that scene data must give with at least one key.
struct KeySequence : std::vector<pl::Key> {
  using std::vector<pl::Key>::vector;
};

}  // namespace game

template <>
struct pl::FieldTraits<game::KeySequence> : pl::FieldTraitsBase<game::KeySequence> {
  using Keys = pl::FieldTraits<std::vector<pl::Key>>;
  static constexpr pl::FieldKind kind = pl::FieldKind::Array;
  static constexpr bool requiredByDefault = true;
  static std::string typeName() { return "non-empty array of key names"; }
  static void read(const pl::Json& v, game::KeySequence& out, pl::LoadContext& ctx) {
    Keys::read(v, out, ctx);
    if (out.empty()) ctx.fail("expected at least one key");
  }
  static pl::Json write(const game::KeySequence& v) { return Keys::write(v); }
  static pl::Json schema() {
    pl::Json s = Keys::schema();
    s["minItems"] = 1;
    return s;
  }
};

namespace game {

class PlayerController : public pl::Component {
  PL_COMPONENT(PlayerController)

 public:
  float turnDuration = 1.0f;
  float speed = 1.0f;
  bool isMoving = false;
  pl::Ref<pl::Object> failedParticleEffect;
  float maxSpeed = 50.0f;
  KeySequence easterEggSequence;
  bool isEasterEgg = false;
  float easterEggTurnDistance = 1.0f;
  float easterEggTurnDistanceHighSpeed = 5.0f;
  float rotAmount = 90.0f;
  float bpm = 140.0f;
  float optimalCycleLength = 5.5f;
  float bpmSubdivisions = 1.0f;
  float tutorialDistance = 5.0f;
  pl::Ref<pl::SpriteRenderer> tutorialSprite;
  pl::Ref<pl::Object> tutorialRoot;
  int easterEggSequenceIndex = 0;
  pl::Ref<ScoreManager> scoreManager;
  pl::Ref<GameStateManager> gameStateManager;
  bool isTurning = false;
  bool isAnimating = false;
  float minSpeed = 0.0f;
  float bps = 0.0f;

  static void describe(pl::Describe<PlayerController>& d);

  // The auto-pilot's probes: rays along the facing from the rear corners, this far to each side
  // of the centre and this far behind it. It slows down for a solid wall nearer than its turn
  // distance plus kWallMargin and turns when the wall is nearer than the turn distance.
  static constexpr float kProbeSide = 0.3f;
  static constexpr float kProbeBack = 0.3f;
  static constexpr float kWallMargin = 1.5f;
  // The tempo speed of a run (before the slow-downs), from the fields as scene data set them.
  float RunSpeed() const;
  // The auto-pilot's turn distance at `atSpeed`, from easterEggTurnDistance at the scene value of
  // speed to easterEggTurnDistanceHighSpeed at maxSpeed.
  float AutoPilotTurnDistance(float atSpeed, float slowest) const;

  // Facing direction in the world's xy plane.
  pl::Vec2 facing() const;
  bool hasFailed() const { return failed_; }

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void update() override;

 private:
  pl::Routine BringInAnimation();
  pl::Routine DoTurn();
  void WaitForStart(float now);
  // False when the frame's update must end (the player failed).
  bool SteerAutoPilot();
  void TutorialCue(float now, float tint);
  void TintTowards(const pl::Color& c, float tint);
  bool StartInput() const;
  void Fail();

  bool failed_ = false;
};

}  // namespace game
