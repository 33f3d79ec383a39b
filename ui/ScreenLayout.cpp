#include "ui/ScreenLayout.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "run/GameStateManager.h"

namespace game {

void CameraSizeOnMobile::describe(pl::Describe<CameraSizeOnMobile>& d) {
  d.field("mobileOrthoSize", &CameraSizeOnMobile::mobileOrthoSize);
}

void CameraSizeOnMobile::create() {
  if (!engine().app().isMobile || !(mobileOrthoSize > 0)) return;
  GameStateManager* state = object().getComponent<GameStateManager>();
  if (!state) return;
  state->cameraStartOrthoSize = mobileOrthoSize;
  if (state->cam) state->cam->orthographicSize = mobileOrthoSize;
}

void SquareCameraRect::describe(pl::Describe<SquareCameraRect>& d) {
  d.field("side", &SquareCameraRect::side);
  d.field("corner", &SquareCameraRect::corner);
  d.field("margin", &SquareCameraRect::margin);
  d.field("portraitMargin", &SquareCameraRect::portraitMargin);
}

pl::Vec4 SquareCameraRect::rectFor(int width, int height) const {
  if (width <= 0 || height <= 0) return {0.0f, 0.0f, 1.0f, 1.0f};
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float shorter = std::min(w, h);
  const float px = (side > 0.0f ? std::min(side, 1.0f) : 0.0f) * shorter;  // NaN as 0
  const pl::Vec2 in = glm::clamp(height > width ? portraitMargin : margin, pl::Vec2(0.0f), pl::Vec2(1.0f)) * shorter;
  const pl::Vec2 c = glm::clamp(corner, pl::Vec2(0.0f), pl::Vec2(1.0f));
  // The square's own corner that matches `corner` sits `in` inside the screen's.
  const float x = c.x * (w - px) + (0.5f - c.x) * 2.0f * in.x;
  const float y = c.y * (h - px) + (0.5f - c.y) * 2.0f * in.y;
  return {x / w, y / h, px / w, px / h};
}

void SquareCameraRect::lateUpdate() {
  if (pl::Camera* cam = object().getComponent<pl::Camera>())
    cam->rect = rectFor(pl::Graphics::screenWidth(), pl::Graphics::screenHeight());
}

void PhoneLayout::describe(pl::Describe<PhoneLayout>& d) {
  d.field("landscape", &PhoneLayout::landscape);
  d.field("landscapeAnchorMin", &PhoneLayout::landscapeAnchorMin);
  d.field("landscapeAnchorMax", &PhoneLayout::landscapeAnchorMax);
  d.field("landscapePivot", &PhoneLayout::landscapePivot);
  d.field("landscapeAnchoredPosition", &PhoneLayout::landscapeAnchoredPosition);
  d.field("landscapeSizeDelta", &PhoneLayout::landscapeSizeDelta);
  d.field("portrait", &PhoneLayout::portrait);
  d.field("portraitAnchorMin", &PhoneLayout::portraitAnchorMin);
  d.field("portraitAnchorMax", &PhoneLayout::portraitAnchorMax);
  d.field("portraitPivot", &PhoneLayout::portraitPivot);
  d.field("portraitAnchoredPosition", &PhoneLayout::portraitAnchoredPosition);
  d.field("portraitSizeDelta", &PhoneLayout::portraitSizeDelta);
}

PhoneLayout::Placement PhoneLayout::Current() const {
  if (!engine().app().isMobile) return own_;
  const pl::Vec2 screen = pl::uiScreenSize();
  if (screen.x > screen.y)
    return landscape ? Placement{landscapeAnchorMin, landscapeAnchorMax, landscapePivot, landscapeAnchoredPosition,
                                 landscapeSizeDelta}
                     : own_;
  return portrait ? Placement{portraitAnchorMin, portraitAnchorMax, portraitPivot, portraitAnchoredPosition,
                              portraitSizeDelta}
                  : own_;
}

void PhoneLayout::create() {
  if (const pl::RectTransform* r = object().getComponent<pl::RectTransform>())
    own_ = Placement{r->anchorMin, r->anchorMax, r->pivot, r->anchoredPosition, r->sizeDelta};
  created_ = true;
  update();
}

void PhoneLayout::update() {
  pl::RectTransform* r = object().getComponent<pl::RectTransform>();
  if (!created_ || !r) return;
  const Placement p = Current();
  r->anchorMin = p.anchorMin;
  r->anchorMax = p.anchorMax;
  r->pivot = p.pivot;
  r->anchoredPosition = p.anchoredPosition;
  r->sizeDelta = p.sizeDelta;
}

}  // namespace game
