#pragma once
// [SECTION] The UI event system
// Hit tests against the canvases of the loaded scene and turns the frame's pointer input (the
// primary mouse button and touches) into pointer events (PointerEvents.h): clicks on buttons,
// flips of toggles. The queries answer from the layout at the moment they are asked, so a
// component may ask them in its per-frame step:
//   isPointerOverUI   the mouse pointer is over a UI element that takes the pointer;
//   isTouchOverUI     that touch's finger is (false when there is no touch of that id).
// A UI element takes the pointer when it has an enabled graphic with raycastTarget set, on an
// active object inside a root canvas, and no alpha group above it has blocksPointer off. Buttons
// of the immediate-mode GUI drawn in the previous frame count too, so a debug overlay click does
// not also reach the game.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/ui/Canvas.h"

namespace pl {

class Engine;
class Object;
class Scene;

struct UiElement {
  Object* object = nullptr;
  Canvas* canvas = nullptr;
  FloatRect pixels;    // screen pixels, origin bottom-left
  float scale = 1.0f;  // the canvas's pixels per unit
  GroupState groups;
};

// Every active object of every root canvas in drawing order: canvases by sorting order (then
// scene order), each tree parents first, children in order. Replaces out's contents.
void collectUiElements(const Scene& scene, std::vector<UiElement>& out);

// The topmost object under a point (pixels, bottom-left) with a pointer-target graphic and
// groups that block the pointer; null when there is none.
Object* uiObjectAt(const Scene& scene, Vec2 point);

bool isPointOverUI(const Engine& engine, Vec2 point);
bool isPointerOverUI(const Engine& engine);
bool isTouchOverUI(const Engine& engine, int touchId);

// Delivers the frame's pointer events and hover states. The UI's render step calls it once per
// frame, before the canvases are drawn; tests without a renderer may call it after a step.
void processUiInput(Engine& engine);

}  // namespace pl
