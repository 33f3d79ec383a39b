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
  d.field("upIndicator", &DangerIndicatorManager::upIndicator);
  d.field("downIndicator", &DangerIndicatorManager::downIndicator);
  d.field("leftIndicator", &DangerIndicatorManager::leftIndicator);
  d.field("rightIndicator", &DangerIndicatorManager::rightIndicator);
  d.field("player", &DangerIndicatorManager::player).optional();
  d.field("camTransform", &DangerIndicatorManager::camTransform);
  d.field("edgeDistBegin", &DangerIndicatorManager::edgeDistBegin);
  d.field("edgeDistEnd", &DangerIndicatorManager::edgeDistEnd);
}

DangerIndicatorManager::Levels DangerIndicatorManager::Measure(pl::Vec2 p, pl::Vec2 f, pl::Vec2 r, pl::Vec2 u) const {
  const float w = edgeDistEnd - edgeDistBegin;
  auto rise = [&](float dist) { return std::clamp((dist - edgeDistBegin) / w, 0.0f, 1.0f); };
  Levels l;
  l.right = glm::dot(f, r) > kFacingDot ? rise(p.x) : 0.0f;
  l.left = glm::dot(f, -r) > kFacingDot ? rise(-p.x) : 0.0f;
  l.up = glm::dot(f, u) > kFacingDot ? rise(p.y) : 0.0f;
  l.down = glm::dot(f, -u) > kFacingDot ? rise(-p.y) : 0.0f;
  return l;
}

void DangerIndicatorManager::update() {
  if (!player)
    if (PlayerController* p = scene().findFirst<PlayerController>()) player = &p->object();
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
  d.field("alphaChangeSpeed", &DangerIndicator::alphaChangeSpeed);
  d.field("sizeChangeSpeed", &DangerIndicator::sizeChangeSpeed);
  d.field("minEdgeSize", &DangerIndicator::minEdgeSize);
  d.field("maxEdgeSize", &DangerIndicator::maxEdgeSize);
  d.field("flashSpeedMin", &DangerIndicator::flashSpeedMin);
  d.field("flashSpeedMax", &DangerIndicator::flashSpeedMax);
  d.field("vertical", &DangerIndicator::vertical);
  d.field("dangerLevel", &DangerIndicator::dangerLevel).internal();
  d.field("flashPhase", &DangerIndicator::flashPhase).internal();
  d.field("canvasGroup", &DangerIndicator::canvasGroup).internal();
  d.field("rectTransform", &DangerIndicator::rectTransform).internal();
}

void DangerIndicator::create() {
  canvasGroup = object().getComponent<pl::CanvasGroup>();
  rectTransform = object().getComponent<pl::RectTransform>();
}

void DangerIndicator::update() {
  const float step = dt();
  const float d = dangerLevel;
  if (canvasGroup) {
    const float target = (0.2f + 0.8f * flashPhase) * d;
    canvasGroup->alpha = pl::moveTowards(canvasGroup->alpha, target, alphaChangeSpeed * step);
  }
  if (rectTransform) {
    // The size relative to the anchors; one axis follows the danger, the other stays.
    const pl::Vec2 size = rectTransform->sizeDelta;
    const float edge = minEdgeSize + (maxEdgeSize - minEdgeSize) * d;
    const pl::Vec2 target = vertical ? pl::Vec2(size.x, edge) : pl::Vec2(edge, size.y);
    rectTransform->sizeDelta = moveTowards(size, target, sizeChangeSpeed * step);
  }
  const float rate = flashSpeedMin + (flashSpeedMax - flashSpeedMin) * dangerLevel;
  const float phase = flashPhase + step * rate;
  flashPhase = phase - std::floor(phase);
}

void DangerIndicator::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::CanvasGroup>(*this, "CanvasGroup", "the bar never fades in");
  check.needOnObject<pl::RectTransform>(*this, "RectTransform", "the bar never grows");
}

}  // namespace game
