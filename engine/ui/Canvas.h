#pragma once
// [SECTION] Screen-space canvases and anchored rectangles
// A Canvas on a root object covers the whole screen. Its objects are laid out in canvas units:
// one unit is `scale()` pixels, so a canvas made for a reference resolution looks the same on
// other screens. Below the canvas, an object with a RectTransform takes its rectangle from its
// parent's rectangle; an object without one shares its parent's rectangle. Rectangles have their
// origin at the bottom-left, like pointer positions. The objects' own transforms take no part in
// UI layout.
//
// A RectTransform places itself against its parent rectangle P:
//   anchor corners   A0 = P.min + anchorMin * P.size,  A1 = P.min + anchorMax * P.size
//   size             (A1 - A0) + sizeDelta
//   pivot point      lerp(A0, A1, pivot) + anchoredPosition
//   rectangle        from pivot point - pivot * size, of that size
// so with equal anchors sizeDelta is the size, and with anchors (0, 0)..(1, 1) it is the margin
// by which the element is larger than its parent.
//
// A CanvasGroup fades and locks a subtree: alphas multiply down the tree; blocksPointer = false
// lets the pointer pass through the subtree to whatever lies beneath; interactable = false
// disables every button and toggle in it. ignoreParentGroups stops the groups above from applying.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pl {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// How the width and height ratios to the reference resolution become one scale.
//   MatchWidthOrHeight: 2^lerp(log2(width ratio), log2(height ratio), matchWidthOrHeight)
//   Expand: the smaller ratio (the whole reference area stays on screen)
//   Shrink: the larger ratio (the reference area fills the screen)
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Component {
  PL_COMPONENT(Canvas)
 public:
  static void describe(Describe<Canvas>& d);

  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1.0f;                  // ConstantPixelSize
  Vec2 referenceResolution{800.0f, 600.0f};  // ScaleWithScreenSize
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;  // 0: match the width, 1: match the height
  int sortingOrder = 0;             // canvases draw by sorting order (then scene order); the last is on top

  // Pixels per canvas unit on the current screen.
  float scale() const;
  // The same rule for any screen size (pixels).
  float scaleFor(Vec2 screen) const;
  // The canvas's own rectangle in canvas units: (0, 0) to the screen size divided by the scale.
  FloatRect rect() const;
  // False for a canvas below another canvas's objects: that one is an ordinary part of the outer one.
  bool isRoot() const;

 protected:
  void create() override;
};

class RectTransform : public Component {
  PL_COMPONENT(RectTransform)
 public:
  static void describe(Describe<RectTransform>& d);

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // This rectangle inside a parent rectangle (both in the same units).
  FloatRect placeIn(const FloatRect& parent) const;
  // In canvas units, and in screen pixels; empty outside a canvas.
  std::optional<FloatRect> canvasRect() const;
  std::optional<FloatRect> screenRect() const;
};

class CanvasGroup : public Component {
  PL_COMPONENT(CanvasGroup)
 public:
  static void describe(Describe<CanvasGroup>& d);

  float alpha = 1.0f;
  bool blocksPointer = true;
  bool interactable = true;
  bool ignoreParentGroups = false;
};

// What the enabled groups on an object and above it (up to a group that ignores its parents)
// add up to for that object.
struct GroupState {
  float alpha = 1.0f;
  bool blocksPointer = true;
  bool interactable = true;
};
GroupState groupStateOf(const Object& object);
// Combines a parent's state with the groups on one object (used while walking down a tree).
GroupState applyGroups(const GroupState& parent, const Object& object);

// The root canvas an object belongs to (the topmost Canvas on it or above it), or null.
Canvas* canvasOf(const Object& object);
// The rectangle of any object below a canvas, in canvas units; empty outside a canvas.
std::optional<FloatRect> layoutRect(const Object& object);

// The screen the UI lays out on (the renderer's screen, in pixels).
Vec2 uiScreenSize();

}  // namespace pl

PL_ENUM_NAMES(pl::CanvasScaleMode, {pl::CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
              {pl::CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"});
PL_ENUM_NAMES(pl::ScreenMatchMode, {pl::ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
              {pl::ScreenMatchMode::Expand, "Expand"}, {pl::ScreenMatchMode::Shrink, "Shrink"});
