#pragma once
// Pointer events from the UI event system. A press (primary mouse button or a touch beginning)
// hits the topmost pointer-target graphic under it whose alpha groups block the pointer; each
// kind of event then goes to the nearest object, from the hit one up, with an enabled component
// that handles that kind, and to every such component on it:
//   onPointerDown   when the press begins;
//   onPointerUp     when it ends, to the object that took the down event, wherever it ends;
//   onPointerClick  when it ends over the same click handler that it began on.
// Events are delivered during the frame's UI step, after the late per-frame steps.
#include "engine/core/Math.h"

namespace pl {

class Object;

struct PointerEvent {
  Vec2 position{0.0f};    // pixels from the bottom-left of the screen
  int touchId = -1;       // -1 for the mouse
  Object* hit = nullptr;  // the object whose graphic was hit (valid during the call only)
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEvent& event) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEvent& event) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEvent& event) = 0;
};

}  // namespace pl
