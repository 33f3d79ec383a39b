#pragma once
// What a platform backend reports each frame, in order, before the host turns it into input state.
// Keys are named as the host's input names them: "a".."z", "0".."9", "space", "escape", "return",
// "left", "right", "up", "down", "backspace", "tab", "f1".."f12" ("" for keys the host ignores).
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace pl {

struct PlatformEvent {
  enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, TouchDown, TouchMove, TouchUp, Resized, Quit };
  Kind kind = Kind::Quit;
  std::string key;  // keys
  int button = 0;   // mouse: 0 primary, 1 secondary, 2 middle
  long long touchId = 0;
  Vec2 position{0.0f};        // pixels from the bottom-left of the window (mouse, touch)
  int width = 0, height = 0;  // Resized: the new drawable size in pixels
};

}  // namespace pl
