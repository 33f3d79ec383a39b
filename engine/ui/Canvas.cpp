/*
 * Works out where UI objects lie on the screen and which group settings apply to them. layoutRect
 * climbs from an object to its root canvas, whose rectangle is the screen size divided by the
 * scale, and on the way back placeIn fits each RectTransform into the rectangle above it. Group
 * state is likewise built from the top of the parent chain down, through applyGroups. Results are
 * computed anew from the fields and the current screen size, so nothing needs invalidating after a
 * change, but a query costs a climb through the parents.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Graphics.h"

namespace pl {

void Canvas::describe(Describe<Canvas>& d) {
  d.doc("A screen-space UI root covering the whole screen, laid out in canvas units");
  d.field("scaleMode", &Canvas::scaleMode)
      .doc("ConstantPixelSize: scaleFactor pixels per unit; ScaleWithScreenSize: scaled from referenceResolution");
  d.field("scaleFactor", &Canvas::scaleFactor).doc("ConstantPixelSize: pixels per canvas unit").unit("px");
  d.field("referenceResolution", &Canvas::referenceResolution)
      .doc("ScaleWithScreenSize: the screen size the layout was made for")
      .unit("px");
  d.field("screenMatchMode", &Canvas::screenMatchMode)
      .doc("How the width and height ratios to the reference become one scale");
  d.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .doc("MatchWidthOrHeight: 0 follows the width, 1 the height, between blends")
      .unit("0-1");
  d.field("sortingOrder", &Canvas::sortingOrder)
      .doc("Canvases draw by sorting order, then scene order; the last is on top");
}

void Canvas::create() {
  // Field types are checked by the loader; the ranges only make sense here.
  const std::string who = "Canvas on '" + object().path() + "': ";
  // Written as !(x > 0) rather than x <= 0 so that NaN is reported too. This only warns; scaleFor
  // applies the fallback on its own.
  if (scaleMode == CanvasScaleMode::ConstantPixelSize && !(scaleFactor > 0))
    warn(who + "scaleFactor must be above 0 (drawing at scale 1)");
  if (scaleMode == CanvasScaleMode::ScaleWithScreenSize && !(referenceResolution.x > 0 && referenceResolution.y > 0))
    warn(who + "referenceResolution must be above 0 in both directions (drawing at scale 1)");
}

float Canvas::scaleFor(Vec2 screen) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // A zero ratio would turn log2 into minus infinity and the scale into 0 or NaN, and rect()
  // divides by the scale.
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0) || !(screen.x > 0 && screen.y > 0)) return 1.0f;
  // A 1600x900 screen against 800x600 gives rw = 2 and rh = 1.5: Expand returns 1.5, Shrink 2, and
  // matching at 0.5 gives sqrt(2 * 1.5), about 1.73.
  const float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  // In log space, so that a screen twice as wide and half as high comes out at scale 1 for 0.5.
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(std::log2(rw) * (1.0f - m) + std::log2(rh) * m);
}

float Canvas::scale() const { return scaleFor(uiScreenSize()); }

FloatRect Canvas::rect() const {
  const Vec2 screen = uiScreenSize();
  const float s = scale();
  return FloatRect{0, 0, screen.x / s, screen.y / s};
}

// The climb starts at the parent, so the canvas does not find itself. A canvas higher up counts
// here without a check that it is enabled.
bool Canvas::isRoot() const {
  for (const Object* o = object().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

void RectTransform::describe(Describe<RectTransform>& d) {
  d.doc("Places its object's rectangle against its parent's by anchors, pivot, position and size");
  d.field("anchorMin", &RectTransform::anchorMin)
      .doc("Lower-left anchor as a fraction of the parent rectangle")
      .unit("0-1");
  d.field("anchorMax", &RectTransform::anchorMax)
      .doc("Upper-right anchor as a fraction of the parent rectangle")
      .unit("0-1");
  d.field("pivot", &RectTransform::pivot)
      .doc("Point of the rectangle placed at the anchors plus anchoredPosition, as a fraction of its size")
      .unit("0-1");
  d.field("anchoredPosition", &RectTransform::anchoredPosition)
      .doc("Offset of the pivot from its anchor point")
      .unit("canvas units");
  d.field("sizeDelta", &RectTransform::sizeDelta)
      .doc("Size beyond the anchors' span (equal anchors: the size itself)")
      .unit("canvas units");
}

// With parent (0, 0, 800, 600), anchors (0, 0)..(1, 1), a centred pivot and sizeDelta (-20, -20),
// the size is 780x580, the pivot point (400, 300) and the corner (10, 10): a margin of 10 on all
// sides.
FloatRect RectTransform::placeIn(const FloatRect& parent) const {
  const Vec2 origin(parent.x, parent.y), extent(parent.width, parent.height);
  const Vec2 a0 = origin + anchorMin * extent, a1 = origin + anchorMax * extent;
  const Vec2 size = (a1 - a0) + sizeDelta;
  // The pivot is applied to the anchors' span here and to the rectangle's own size below. With no
  // sizeDelta or offset the two cancel out and the rectangle is exactly the span.
  const Vec2 pivotPoint = a0 + (a1 - a0) * pivot + anchoredPosition;
  const Vec2 min = pivotPoint - pivot * size;
  return FloatRect{min.x, min.y, size.x, size.y};
}

std::optional<FloatRect> RectTransform::canvasRect() const { return layoutRect(object()); }

std::optional<FloatRect> RectTransform::screenRect() const {
  const Canvas* canvas = canvasOf(object());
  const std::optional<FloatRect> r = layoutRect(object());
  if (!canvas || !r) return std::nullopt;
  // The root canvas's scale is the one that counts; a nested canvas's own scale settings have no
  // effect on this result.
  const float s = canvas->scale();
  return FloatRect{r->x * s, r->y * s, r->width * s, r->height * s};
}

void CanvasGroup::describe(Describe<CanvasGroup>& d) {
  d.doc("Fades and locks a UI subtree: alpha, pointer blocking, interactability");
  d.field("alpha", &CanvasGroup::alpha).doc("Opacity of the subtree; multiplies down the tree").unit("0-1");
  d.field("blocksPointer", &CanvasGroup::blocksPointer)
      .doc("False lets the pointer pass through the subtree to what lies beneath");
  d.field("interactable", &CanvasGroup::interactable).doc("False disables every button and toggle in the subtree");
  d.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups).doc("The groups above do not apply to this subtree");
}

GroupState applyGroups(const GroupState& parent, const Object& object) {
  GroupState s = parent;
  for (const auto& c : object.components()) {
    const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
    if (!g || !g->enabled()) continue;
    // This also discards what earlier groups on the same object contributed, so component order
    // matters when an object has several.
    if (g->ignoreParentGroups) s = GroupState{};
    // Two nested groups at 0.5 give 0.25. The clamp keeps a group from raising the opacity it
    // inherits.
    s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    s.blocksPointer = s.blocksPointer && g->blocksPointer;
    s.interactable = s.interactable && g->interactable;
  }
  return s;
}

GroupState groupStateOf(const Object& object) {
  // Walk up to the first group that ignores its parents (or the root), then apply downwards.
  std::vector<const Object*> chain;
  for (const Object* o = &object; o; o = o->parent()) {
    // Added before the stop test, because the group that ignores its parents must still apply its
    // own settings.
    chain.push_back(o);
    bool stops = false;
    for (const auto& c : o->components())
      if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled() && g->ignoreParentGroups)
        stops = true;
    if (stops) break;
  }
  GroupState s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = applyGroups(s, **it);
  return s;
}

// Keeps overwriting the result while climbing, so the last canvas found, the topmost, wins.
Canvas* canvasOf(const Object& object) {
  Canvas* found = nullptr;
  for (const Object* o = &object; o; o = o->parent())
    if (Canvas* c = o->getComponent<Canvas>()) found = c;
  return found;
}

std::optional<FloatRect> layoutRect(const Object& object) {
  // Tested before RectTransform, so one placed on the root canvas itself is ignored. A nested
  // canvas falls through and is laid out like any other object.
  if (auto* c = object.getComponent<Canvas>(); c && c->isRoot()) return c->rect();
  if (!object.parent()) return std::nullopt;
  const std::optional<FloatRect> parent = layoutRect(*object.parent());
  if (!parent) return std::nullopt;
  if (const auto* r = object.getComponent<RectTransform>()) return r->placeIn(*parent);
  return parent;
}

// Takes no engine, so the right one must be current when this is called; isPointOverUI binds it
// for that reason.
Vec2 uiScreenSize() {
  return Vec2(static_cast<float>(Graphics::screenWidth()), static_cast<float>(Graphics::screenHeight()));
}

}  // namespace pl
