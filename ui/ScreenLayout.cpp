/*
 * Fits cameras and interface elements to the shape of the screen and to phones. One component acts
 * once, at creation, on the GameStateManager beside it; the other two recompute their result every
 * frame from the current screen size, so a resize or a turned phone needs no event. Calculation
 * and writing are kept apart: RectFor() and Current() only read, while lateUpdate() and update()
 * apply what they return.
 */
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
  d.doc(
      "On phones, the GameStateManager on the same object relaxes its camera to mobileOrthoSize instead of its start size");
  d.field("mobileOrthoSize", &CameraSizeOnMobile::mobileOrthoSize)
      .doc("The camera's calm orthographic size on phones")
      .unit("world units");
}

void CameraSizeOnMobile::create() {
  // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
  if (!engine().app().isMobile || !(mobileOrthoSize > 0)) return;
  GameStateManager* state = object().getComponent<GameStateManager>();
  if (!state) return;
  // The stored start size is what the manager relaxes to later; the camera's own size, set next,
  // is what shows now.
  state->cameraStartOrthoSize = mobileOrthoSize;
  if (state->cam) state->cam->orthographicSize = mobileOrthoSize;
}

void SquareCameraRect::describe(pl::Describe<SquareCameraRect>& d) {
  d.doc("Keeps the rect of the camera on its object a square in pixels, in a corner of the screen");
  d.field("side", &SquareCameraRect::side).doc("Side of the square as a share of the shorter screen side").unit("0-1");
  d.field("corner", &SquareCameraRect::corner)
      .doc("Corner it sits in, from the bottom-left: (1, 1) is the top-right")
      .unit("0-1");
  d.field("margin", &SquareCameraRect::margin)
      .doc("Distance in from the corner as a share of the shorter screen side")
      .unit("0-1");
  d.field("portraitMargin", &SquareCameraRect::portraitMargin)
      .doc("The margin while the screen is higher than wide")
      .unit("0-1");
}

pl::Vec4 SquareCameraRect::RectFor(int width, int height) const {
  // A screen without area would lead to a division by zero at the end, so the full rect is
  // returned.
  if (width <= 0 || height <= 0) return {0.0f, 0.0f, 1.0f, 1.0f};
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float shorter = std::min(w, h);
  const float px = (side > 0.0f ? std::min(side, 1.0f) : 0.0f) * shorter;  // NaN as 0
  // Both axes scale by the shorter side, so equal x and y margins are equal in pixels. A square
  // screen uses margin.
  const pl::Vec2 in = glm::clamp(height > width ? portraitMargin : margin, pl::Vec2(0.0f), pl::Vec2(1.0f)) * shorter;
  // Each axis blends between two edges: 0 gives in.x, 1 gives w - px - in.x, and 0.5 centres the
  // square with no margin. On 1920 x 1080 with side 0.27, margin 0.03 and corner (1, 1), px is
  // 291.6 and in is 32.4, so x is 1596 and y is 756.
  const pl::Vec2 c = glm::clamp(corner, pl::Vec2(0.0f), pl::Vec2(1.0f));
  // The square's own corner that matches `corner` sits `in` inside the screen's.
  const float x = c.x * (w - px) + (0.5f - c.x) * 2.0f * in.x;
  const float y = c.y * (h - px) + (0.5f - c.y) * 2.0f * in.y;
  // The two sizes are divided by different sides, so equal pixels become unequal fractions:
  // 0.151875 wide and 0.27 high in that example.
  return {x / w, y / h, px / w, px / h};
}

void SquareCameraRect::lateUpdate() {
  if (pl::Camera* cam = object().getComponent<pl::Camera>())
    cam->rect = RectFor(pl::Graphics::screenWidth(), pl::Graphics::screenHeight());
}

void PhoneLayout::describe(pl::Describe<PhoneLayout>& d) {
  d.doc("On phones, places the RectTransform on its object by a landscape or a portrait placement");
  d.field("landscape", &PhoneLayout::landscape).doc("Uses the landscape placement while the screen is wider than high");
  d.field("landscapeAnchorMin", &PhoneLayout::landscapeAnchorMin).doc("Landscape anchorMin").unit("0-1");
  d.field("landscapeAnchorMax", &PhoneLayout::landscapeAnchorMax).doc("Landscape anchorMax").unit("0-1");
  d.field("landscapePivot", &PhoneLayout::landscapePivot).doc("Landscape pivot").unit("0-1");
  d.field("landscapeAnchoredPosition", &PhoneLayout::landscapeAnchoredPosition)
      .doc("Landscape anchoredPosition")
      .unit("canvas units");
  d.field("landscapeSizeDelta", &PhoneLayout::landscapeSizeDelta).doc("Landscape sizeDelta").unit("canvas units");
  d.field("portrait", &PhoneLayout::portrait)
      .doc("Uses the portrait placement while the screen is not wider than high");
  d.field("portraitAnchorMin", &PhoneLayout::portraitAnchorMin).doc("Portrait anchorMin").unit("0-1");
  d.field("portraitAnchorMax", &PhoneLayout::portraitAnchorMax).doc("Portrait anchorMax").unit("0-1");
  d.field("portraitPivot", &PhoneLayout::portraitPivot).doc("Portrait pivot").unit("0-1");
  d.field("portraitAnchoredPosition", &PhoneLayout::portraitAnchoredPosition)
      .doc("Portrait anchoredPosition")
      .unit("canvas units");
  d.field("portraitSizeDelta", &PhoneLayout::portraitSizeDelta).doc("Portrait sizeDelta").unit("canvas units");
}

PhoneLayout::Placement PhoneLayout::Current() const {
  if (!engine().app().isMobile) return own_;
  const pl::Vec2 screen = pl::uiScreenSize();
  // The test is strict, so a square screen takes the portrait branch.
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
  // Set only after own_ has been taken. Until then update() writes nothing, as an own_ still at
  // zero would replace the scene's placement.
  created_ = true;
  update();
}

void PhoneLayout::update() {
  pl::RectTransform* r = object().getComponent<pl::RectTransform>();
  if (!created_ || !r) return;
  // All five values are written on each update, off phones too, so a position that other code
  // gives this element lasts only until the next one.
  const Placement p = Current();
  r->anchorMin = p.anchorMin;
  r->anchorMax = p.anchorMax;
  r->pivot = p.pivot;
  r->anchoredPosition = p.anchoredPosition;
  r->sizeDelta = p.sizeDelta;
}

}  // namespace game
