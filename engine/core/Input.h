#pragma once
// This frame's input state. Platforms and input scripts queue events; the host turns the queue
// into the frame's state at the start of each frame, so both reach the game by the same path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace pl {

// Key codes. Their names (keyName / parseKey) are the ones used in scene files, input scripts
// and dumps: "Space", "Escape", "Return", "Tab", "Backspace", "A".."Z", "0".."9", "Left",
// "Right", "Up", "Down", "F1".."F12", "LeftShift", "RightShift", "LeftControl", "RightControl".
// clang-format off
enum class Key : std::uint8_t {
  None,
  Space, Escape, Return, Tab, Backspace,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl,
  Count
};
// clang-format on

const char* keyName(Key key);
std::optional<Key> parseKey(std::string_view name);
// Every documented key name, in key-code order (for error messages and docs).
std::string keyNameList();

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  Vec2 position{0.0f};  // pixels, origin at the bottom-left like the pointer
  TouchPhase phase = TouchPhase::Began;
};

// One platform or scripted event. Positions are in pixels with the origin at the bottom-left.
struct InputEvent {
  enum class Type : std::uint8_t {
    KeyDown,
    KeyUp,
    MouseDown,
    MouseUp,
    MouseMove,
    TouchBegan,
    TouchMoved,
    TouchEnded,
    TouchCanceled
  };
  Type type = Type::KeyDown;
  Key key = Key::None;
  Vec2 position{0.0f};
  int touchId = 0;
};

// The first finger down (while the button is up) also works the primary button, at its position,
// until it lifts: a tap
// reaches everything a click reaches on every platform (a desktop touch screen, a phone, an input
// script), and the touches stay readable on their own.
class Input {
 public:
  void queue(const InputEvent& event) { pending_.push_back(event); }
  // The events waiting for the next frame, in order (a recorder reads what it has just queued).
  const std::vector<InputEvent>& queued() const { return pending_; }

  // Applies the queued events: "went down" flags describe only this frame.
  void beginFrame();

  bool keyDown(Key key) const { return flag(down_, key); }  // went down this frame
  bool keyHeld(Key key) const { return flag(held_, key); }
  bool keyUp(Key key) const { return flag(up_, key); }
  bool anyKeyDown() const;

  bool mouseButtonDown() const { return mouseDown_; }  // primary button went down this frame
  bool mouseButtonHeld() const { return mouseHeld_; }
  bool mouseButtonUp() const { return mouseUp_; }
  // The button went up because the system took its finger away (a cancelled touch): no click.
  bool mouseButtonCanceled() const { return mouseCanceled_; }
  Vec2 mousePosition() const { return mousePosition_; }
  // The pointer was last placed by a finger (there is no hovering pointer once it lifts).
  bool pointerIsTouch() const { return pointerIsTouch_; }

  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }

 private:
  static bool flag(const std::vector<bool>& v, Key k) { return v[static_cast<std::size_t>(k)]; }
  void pressPrimary(Vec2 at);
  void releasePrimary(Vec2 at);

  std::vector<InputEvent> pending_;
  std::vector<bool> down_ = std::vector<bool>(static_cast<std::size_t>(Key::Count));
  std::vector<bool> held_ = std::vector<bool>(static_cast<std::size_t>(Key::Count));
  std::vector<bool> up_ = std::vector<bool>(static_cast<std::size_t>(Key::Count));
  bool mouseDown_ = false, mouseHeld_ = false, mouseUp_ = false, mouseCanceled_ = false;
  Vec2 mousePosition_{0.0f};
  bool pointerIsTouch_ = false;
  std::optional<int> primaryTouch_;  // the finger that works the primary button
  std::vector<Touch> touches_;
};

}  // namespace pl
