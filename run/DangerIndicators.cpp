/*
 * Warns of a player leaving the view through bars that brighten, grow and flash.
 * DangerIndicatorManager reads the player's position and heading on each update, Measure() turns
 * them into four levels, and the manager writes each into the dangerLevel of its bar. A
 * DangerIndicator knows nothing of the player: it eases its alpha and size towards values derived
 * from that one number. A bar updated before the manager therefore works with the level of the
 * previous frame.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/ui/Canvas.h"
#include "run/DangerIndicators.h"
#include "run/MoveTowards.h"
#include "run/PlayerController.h"

namespace game {

namespace {
// An edge warns only while the player faces it within 60 degrees.
constexpr float kFacingDot = 0.5f;
}  // namespace

void DangerIndicatorManager::describe(pl::Describe<DangerIndicatorManager>& d) {
  d.doc(
      "Measures every frame how far the player has gone from the world origin towards each screen edge while facing it, as a danger level 0 to 1 for each bar");
  d.field("upIndicator", &DangerIndicatorManager::upIndicator).doc("Bar for the camera's up direction");
  d.field("downIndicator", &DangerIndicatorManager::downIndicator).doc("Bar for the camera's down direction");
  d.field("leftIndicator", &DangerIndicatorManager::leftIndicator).doc("Bar for the camera's left");
  d.field("rightIndicator", &DangerIndicatorManager::rightIndicator).doc("Bar for the camera's right");
  d.field("player", &DangerIndicatorManager::player)
      .optional()
      .doc("The player measured; none: the first PlayerController found, again once it is gone");
  d.field("camTransform", &DangerIndicatorManager::camTransform)
      .doc("Object whose right and up axes give the four directions");
  d.field("edgeDistBegin", &DangerIndicatorManager::edgeDistBegin)
      .doc(
          "Distance from the world origin, along world x (right, left) or y (up, down), at which an edge's danger starts rising from 0; an edge warns only while the player faces within 60 degrees of it")
      .unit("world units");
  d.field("edgeDistEnd", &DangerIndicatorManager::edgeDistEnd)
      .doc("Distance at which the danger reaches 1")
      .unit("world units");
}

// Facing is judged against the camera's axes, but distance is taken along the world's x and y from
// the origin, so a turned camera changes which heading counts as towards an edge and not where the
// edge lies. The dot products are cosines only for unit vectors. Heading diagonally between two
// edges gives 0.71 for both, so two bars can warn at once.
DangerIndicatorManager::Levels DangerIndicatorManager::Measure(pl::Vec2 p, pl::Vec2 f, pl::Vec2 r, pl::Vec2 u) const {
  const float w = edgeDistEnd - edgeDistBegin;
  // With edgeDistBegin 5 and edgeDistEnd 10, a distance of 7.5 gives 2.5 / 5 = 0.5; below 5 the
  // clamp holds 0 and beyond 10 it holds 1. A player on the opposite side has a negative distance
  // and gets 0.
  auto rise = [&](float dist) { return std::clamp((dist - edgeDistBegin) / w, 0.0f, 1.0f); };
  Levels l;
  l.right = glm::dot(f, r) > kFacingDot ? rise(p.x) : 0.0f;
  l.left = glm::dot(f, -r) > kFacingDot ? rise(-p.x) : 0.0f;
  l.up = glm::dot(f, u) > kFacingDot ? rise(p.y) : 0.0f;
  l.down = glm::dot(f, -u) > kFacingDot ? rise(-p.y) : 0.0f;
  return l;
}

void DangerIndicatorManager::update() {
  // The object is kept, not the controller, because only its pose is read.
  if (!player)
    if (PlayerController* p = scene().findFirst<PlayerController>()) player = &p->object();
  // Levels start at 0, so without a player or a camera object the bars are told to fade out and do
  // not stay at their last danger.
  Levels l;
  if (player && camTransform) {
    const pl::Vec3 pos = player->position(), f = player->right();
    const pl::Vec3 r = camTransform->right(), u = camTransform->up();
    l = Measure({pos.x, pos.y}, {f.x, f.y}, {r.x, r.y}, {u.x, u.y});
  }
  if (rightIndicator) rightIndicator->dangerLevel = l.right;
  if (leftIndicator) leftIndicator->dangerLevel = l.left;
  if (upIndicator) upIndicator->dangerLevel = l.up;
  if (downIndicator) downIndicator->dangerLevel = l.down;
}

}  // namespace game

namespace game {

void DangerIndicator::describe(pl::Describe<DangerIndicator>& d) {
  d.doc("A warning bar on a UI element with an alpha group: fades in, grows and flashes faster as its danger rises");
  d.field("alphaChangeSpeed", &DangerIndicator::alphaChangeSpeed)
      .doc("How fast the alpha follows (0.2 + 0.8 × flash) × danger")
      .unit("alpha/s");
  d.field("sizeChangeSpeed", &DangerIndicator::sizeChangeSpeed)
      .doc("How fast the bar's size follows the danger")
      .unit("canvas units/s");
  d.field("minEdgeSize", &DangerIndicator::minEdgeSize).doc("Bar size at danger 0").unit("canvas units");
  d.field("maxEdgeSize", &DangerIndicator::maxEdgeSize).doc("Bar size at danger 1").unit("canvas units");
  d.field("flashSpeedMin", &DangerIndicator::flashSpeedMin).doc("Flash rate at danger 0").unit("flashes/s");
  d.field("flashSpeedMax", &DangerIndicator::flashSpeedMax).doc("Flash rate at danger 1").unit("flashes/s");
  d.field("vertical", &DangerIndicator::vertical).doc("The danger drives the bar's height; false: its width");
  d.field("dangerLevel", &DangerIndicator::dangerLevel)
      .internal()
      .doc("Written by the manager every frame")
      .unit("0-1");
  d.field("flashPhase", &DangerIndicator::flashPhase).internal().doc("Where the flash is in its cycle").unit("0-1");
  d.field("canvasGroup", &DangerIndicator::canvasGroup)
      .internal()
      .doc("The alpha group on the same object, found at creation");
  d.field("rectTransform", &DangerIndicator::rectTransform)
      .internal()
      .doc("The bar's own rectangle, found at creation");
}

void DangerIndicator::create() {
  canvasGroup = object().getComponent<pl::CanvasGroup>();
  rectTransform = object().getComponent<pl::RectTransform>();
}

void DangerIndicator::update() {
  const float step = dt();
  const float d = dangerLevel;
  if (canvasGroup) {
    // flashPhase ramps from 0 to 1 and drops back, so at danger 1 the target climbs from 0.2 to 1
    // in each flash; at danger 0 it is 0 whatever the phase.
    const float target = (0.2f + 0.8f * flashPhase) * d;
    canvasGroup->alpha = pl::moveTowards(canvasGroup->alpha, target, alphaChangeSpeed * step);
  }
  if (rectTransform) {
    // The size relative to the anchors; one axis follows the danger, the other stays.
    const pl::Vec2 size = rectTransform->sizeDelta;
    // Danger 0.5 with the sizes 10 and 500 gives 255.
    const float edge = minEdgeSize + (maxEdgeSize - minEdgeSize) * d;
    const pl::Vec2 target = vertical ? pl::Vec2(size.x, edge) : pl::Vec2(edge, size.y);
    rectTransform->sizeDelta = moveTowards(size, target, sizeChangeSpeed * step);
  }
  const float rate = flashSpeedMin + (flashSpeedMax - flashSpeedMin) * dangerLevel;
  // The phase is accumulated, not computed from the clock, so a change of rate alters the pace
  // without a jump in the flash. Taking the fraction keeps it in [0, 1) even when one long frame
  // covers several flashes.
  const float phase = flashPhase + step * rate;
  flashPhase = phase - std::floor(phase);
}

void DangerIndicator::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::CanvasGroup>(*this, "CanvasGroup", "the bar never fades in");
  check.needOnObject<pl::RectTransform>(*this, "RectTransform", "the bar never grows");
}

}  // namespace game
