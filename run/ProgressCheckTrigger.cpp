/*
 * Counts passes through linked checkpoints and scores a lap at the finish line. Triggered compares
 * the player's facing with the checkpoint's direction, then looks at which neighbour was passed
 * last to decide whether the shared count grows, restarts or scores through AddPoint. The count
 * and its direction live in one LapCount per engine, while the mark of the last pass sits on each
 * checkpoint, so PlayerFailed has to reset both. The check functions inspect scene data instead:
 * single checkpoints, the view of the auto-pilot's probes past them, and whole rings.
 */
#include "run/ProgressCheckTrigger.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "run/GameStateManager.h"
#include "run/PlayerController.h"
#include "run/ScoreManager.h"

namespace game {

namespace {
// A pass counts when the facing is within about 25.8 degrees of the direction.
constexpr float kPassDot = 0.9f;

// The checkpoints' shared count, one per engine.
struct LapCount {
  // Starts at 1 because the first checkpoint touched is itself the first pass of a lap.
  int cycleAccum = 1;
  bool cycleAccumDirection = true;
};
}  // namespace

// Returns a reference into the shared state, so writing through it changes the count for every
// checkpoint.
int& ProgressCheckTrigger::cycleAccum() {
  return pl::currentContext<LapCount>("ProgressCheckTrigger::cycleAccum").cycleAccum;
}
bool& ProgressCheckTrigger::cycleAccumDirection() {
  return pl::currentContext<LapCount>("ProgressCheckTrigger::cycleAccumDirection").cycleAccumDirection;
}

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

// Turns forwardDirection from local to world in place, so it must run once and before the first
// Triggered. A checkpoint rotated by 90 degrees about z with (1, 0) in scene data ends up with (0,
// 1).
void ProgressCheckTrigger::create() {
  scoreManager = scene().findFirst<ScoreManager>();
  // Rotation only: the checkpoint's scale must not stretch the direction.
  const pl::Vec3 world = object().rotation() * pl::Vec3(forwardDirection, 0.0f);
  forwardDirection = pl::Vec2(world.x, world.y);
}

// Example with a ring of four and cyclesForLap 4: the first touch of the finish line leaves the
// count at 1, the next three checkpoints raise it to 2, 3 and 4, and the return to the finish line
// finds 4 and scores. Forward and backward cannot both hold, since the two dot products are
// opposite in sign; a pass at a wide angle is neither.
void ProgressCheckTrigger::Triggered(pl::Vec2 directionVec) {
  LapCount& laps = engine().modules().get<LapCount>();
  const bool forwardPass = glm::dot(directionVec, forwardDirection) > kPassDot;
  const bool backwardPass = glm::dot(directionVec, -forwardDirection) > kPassDot;

  if (isCurrentActiveTrigger) {
    // Later frames of one contact, or a return to this checkpoint: only a change of direction counts.
    if (forwardPass) {
      // A player who turned round here makes this the first pass of the new direction. Without the
      // restart, passes made the other way would count towards the lap.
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
    // Leaving without counting keeps a contact that lasts several frames down to one pass.
    return;
  }

  isCurrentActiveTrigger = true;
  bool scored = false;
  bool cameBack = false;
  // Running backwards, the player arrives from next, so that is the neighbour that must hold the
  // mark. Taking the mark away here lets it travel with the player.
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
    // Also the path of the first checkpoint touched in a run, when no neighbour holds the mark
    // yet.
    laps.cycleAccum = 1;  // no neighbour was passed in the matching direction
    return;
  }
  if (laps.cycleAccumDirection == direction) {
    // After a score AddPoint has already set the count to 1, and this pass is the first of the
    // next lap. Adding one more would complete that lap a checkpoint early.
    if (!scored) laps.cycleAccum += 1;
  } else {
    laps.cycleAccumDirection = direction;
    laps.cycleAccum = 1;
  }
}

namespace {

std::string point(pl::Vec2 p) {
  // snprintf cuts the text at the buffer's size, so very large coordinates are shortened instead
  // of overrunning it.
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return text;
}

std::string number(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(x));
  return text;
}

// The auto-pilot's probe rays skip triggers: while one meets a checkpoint, the wall behind it is
// not seen. If that wall is nearer to the checkpoint than the auto-pilot's turn distance, the
// player learns of the wall only after passing the checkpoint, too late to turn in time. Cast
// from where the probes cross the checkpoint when the player crosses its middle.
void checkProbeMeetsWall(const ProgressCheckTrigger& cp, pl::SceneCheck& check) {
  if (!check.isScene()) return;  // a template alone has neither a track nor a player
  const PlayerController* player = nullptr;
  // The player is not read from the scene directly but from the template of a state manager; the
  // first template with a PlayerController decides.
  for (const GameStateManager* state : check.all<GameStateManager>())
    if (state->playerTemplate)
      if ((player = state->playerTemplate->getComponent<PlayerController>())) break;
  if (!player) return;
  const float turn = player->AutoPilotTurnDistance(player->RunSpeed(), player->speed);
  const pl::Object& o = cp.object();
  // Applies the same rotation as create(), so it expects forwardDirection still in local form.
  // After creation the direction would be rotated twice.
  const pl::Vec3 f3 = o.rotation() * pl::Vec3(cp.forwardDirection, 0.0f);
  pl::Vec2 forward(f3.x, f3.y);
  // A zero vector cannot be normalized; check() reports that case itself.
  if (glm::length(forward) <= 0.0f) return;
  forward = glm::normalize(forward);
  // The forward direction turned a quarter counter-clockwise: (1, 0) gives (0, 1), so the two
  // origins lie 0.3 to either side of the centre.
  const pl::Vec2 side(-forward.y, forward.x);
  const pl::Vec2 centre(o.position().x, o.position().y);
  pl::CastFilter2D solids;
  solids.hitTriggers = false;
  for (const float s : {PlayerController::kProbeSide, -PlayerController::kProbeSide}) {
    const pl::Vec2 origin = centre + side * s;
    const auto wall = pl::Physics2D::rayCast(check.scene(), origin, forward, solids);
    // With a turn distance of 2, a wall 1.5 past the checkpoint is reported and one at exactly 2
    // is accepted.
    if (!wall || wall->distance >= turn) continue;
    check.report(cp, "",
                 "the auto-pilot's probe meets this checkpoint at " + point(origin) + " and does not see the wall " +
                     number(wall->distance) + " behind it (at " + point(wall->point) +
                     "): it sees the wall only once past the checkpoint, nearer than its turn distance " +
                     number(turn) + ", so it turns late, and runs into the wall where no room is left to turn");
    // One report per checkpoint is enough, even when both probes would meet the wall.
    return;
  }
}

}  // namespace

void ProgressCheckTrigger::check(pl::SceneCheck& check) const {
  const auto* collider = object().getComponent<pl::Collider2D>();
  if (!collider)
    check.report(*this, "", "has no collider on its object: the player's casts never meet it, so it counts no laps");
  else if (!collider->isTrigger)
    check.report(*collider, "isTrigger",
                 "the checkpoint's collider is solid: the player fails on it instead of passing");
  const float length = glm::length(forwardDirection);
  if (length == 0.0f) check.report(*this, "forwardDirection", "is (0, 0): no pass counts in either direction");
  else if (std::abs(length - 1.0f) > 0.01f)
    check.report(*this, "forwardDirection",
                 "has the length " + number(length) + ", not 1: a pass is judged by its dot product with it");
  // The self-link test comes first so that such a link gets one report, not a second one about a
  // mismatched prev.
  if (next.get() == this) check.report(*this, "next", "is this checkpoint itself");
  else if (next && next->prev.get() != this)
    check.report(*this, "next", "points at '" + next->object().path() + "', whose prev is not this checkpoint");
  if (prev.get() == this) check.report(*this, "prev", "is this checkpoint itself");
  else if (prev && prev->next.get() != this)
    check.report(*this, "prev", "points at '" + prev->object().path() + "', whose next is not this checkpoint");
  if (collider && collider->isTrigger) checkProbeMeetsWall(*this, check);
}

// Follows next from each checkpoint not yet visited, then judges the closed rings by their finish
// lines and lap counts.
void checkCheckpointRings(pl::SceneCheck& check) {
  const std::vector<const ProgressCheckTrigger*> all = check.all<ProgressCheckTrigger>();
  std::set<const ProgressCheckTrigger*> seen;
  for (const ProgressCheckTrigger* start : all) {
    if (seen.count(start)) continue;
    std::vector<const ProgressCheckTrigger*> ring{start};
    seen.insert(start);
    const ProgressCheckTrigger* at = start->next.get();
    // Stopping at any visited checkpoint guarantees an end even when the links loop without
    // returning to start. With A to B to C and back to B, the walk from A stops at B, and C gets
    // the report.
    while (at && at != start && !seen.count(at)) {
      ring.push_back(at);
      seen.insert(at);
      at = at->next.get();
    }
    if (at != start) {
      // A link to itself is reported by the checkpoint's own check.
      if (!at || ring.back()->next.get() == ring.back()) continue;
      check.report(*ring.back(), "next",
                   "following next from '" + start->object().path() + "' runs into '" + at->object().path() +
                       "' again without coming back: the checkpoints do not close into a ring");
      // Ring size and finish line mean something only for a closed ring, so the checks below are
      // skipped.
      continue;
    }
    std::vector<const ProgressCheckTrigger*> finishLines;
    for (const ProgressCheckTrigger* c : ring)
      if (c->isFinishLine) finishLines.push_back(c);
    const std::string size = std::to_string(ring.size());
    if (finishLines.empty())
      check.report(*start, "isFinishLine",
                   "the ring of " + size + " checkpoints from here has no finish line: no lap ever scores");
    // Starts at 1: the first finish line found stands, and each further one is reported against
    // it.
    for (std::size_t i = 1; i < finishLines.size(); ++i)
      check.report(*finishLines[i], "isFinishLine",
                   "the ring of " + size + " checkpoints has another finish line ('" + finishLines[0]->object().path() +
                       "'): each scores the same lap");
    // The count equals the ring's length when a lap returns to the finish line. In a ring of four,
    // cyclesForLap 5 finds only 4 there and does not score, while 3 is already met one checkpoint
    // before.
    for (const ProgressCheckTrigger* f : finishLines)
      if (f->cyclesForLap != static_cast<int>(ring.size()))
        check.report(*f, "cyclesForLap",
                     "is " + std::to_string(f->cyclesForLap) + " but the ring has " + size + " checkpoints: " +
                         (f->cyclesForLap > static_cast<int>(ring.size())
                              ? "a whole lap does not reach the count, so laps go unscored"
                              : "part of a lap reaches the count, so a lap can score before it is whole"));
  }
}

// Restarts the count in the scored direction even when the scene has no ScoreManager, so the
// finish line opens the next lap either way.
void ProgressCheckTrigger::AddPoint(bool forward) {
  LapCount& laps = engine().modules().get<LapCount>();
  laps.cycleAccum = 1;
  laps.cycleAccumDirection = forward;
  if (scoreManager) scoreManager->AddPoints(forward ? 1 : -1);
}

// The broadcast reaches every live checkpoint on an active object. Each writes the same starting
// values to the shared count, but only its own mark, which would otherwise carry over and let the
// next run continue from the old position.
void ProgressCheckTrigger::PlayerFailed() {
  LapCount& laps = engine().modules().get<LapCount>();
  laps.cycleAccum = 1;
  laps.cycleAccumDirection = true;
  isCurrentActiveTrigger = false;
}

}  // namespace game
