/*
 * Folds the queued events into one frame's state and maps key codes to and from their names.
 * beginFrame first clears the flags that last one frame and settles the touches, then applies the
 * queue in order, so later events see the effect of earlier ones. Touch events update the touch
 * list and, for one chosen finger, also go through the same press and release steps as the mouse.
 * The three name functions share one table indexed by key code.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <array>

namespace pl {

namespace {

// The order must match enum Key, since the code is the index. One name too many fails to compile;
// one too few leaves a null pointer at the end, which parseKey and keyNameList would read as text.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "None", "Space", "Escape", "Return",    "Tab",        "Backspace",   "A",           "B",  "C",  "D",    "E",
    "F",    "G",     "H",      "I",         "J",          "K",           "L",           "M",  "N",  "O",    "P",
    "Q",    "R",     "S",      "T",         "U",          "V",           "W",           "X",  "Y",  "Z",    "0",
    "1",    "2",     "3",      "4",         "5",          "6",           "7",           "8",  "9",  "Left", "Right",
    "Up",   "Down",  "F1",     "F2",        "F3",         "F4",          "F5",          "F6", "F7", "F8",   "F9",
    "F10",  "F11",   "F12",    "LeftShift", "RightShift", "LeftControl", "RightControl"};

}  // namespace

const char* keyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kKeyNames.size() ? kKeyNames[i] : "None";
}

// The match is exact and case-sensitive. The search starts at 1, so "None" gives nullopt like an
// unknown name.
std::optional<Key> parseKey(std::string_view name) {
  for (std::size_t i = 1; i < kKeyNames.size(); ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

std::string keyNameList() {
  std::string out;
  for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
    if (i > 1) out += ", ";
    out += kKeyNames[i];
  }
  return out;
}

void Input::pressPrimary(Vec2 at) {
  mousePosition_ = at;
  // A press while the button is already held moves the pointer but is not a second press.
  if (!mouseHeld_) mouseDown_ = true;
  mouseHeld_ = true;
}

void Input::releasePrimary(Vec2 at) {
  mousePosition_ = at;
  mouseHeld_ = false;
  mouseUp_ = true;
}

bool Input::anyKeyDown() const { return std::find(down_.begin(), down_.end(), true) != down_.end(); }

void Input::beginFrame() {
  std::fill(down_.begin(), down_.end(), false);
  std::fill(up_.begin(), up_.end(), false);
  mouseDown_ = mouseUp_ = mouseCanceled_ = false;

  // Touches that ended last frame are gone; the others are stationary until an event moves them.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  // Has to follow the erase, which looks for the Ended and Canceled phases this would overwrite.
  for (Touch& t : touches_) t.phase = TouchPhase::Stationary;

  auto findTouch = [this](int id) {
    return std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
  };

  std::vector<InputEvent> carried;
  for (const InputEvent& e : pending_) {
    const auto k = static_cast<std::size_t>(e.key);
    switch (e.type) {
      case InputEvent::Type::KeyDown:
        if (e.key == Key::None || k >= down_.size()) break;
        // A down and an up of one key in the same queue leave keyDown and keyUp both true and
        // keyHeld false.
        if (!held_[k]) down_[k] = true;  // auto-repeat is not a new press
        held_[k] = true;
        break;
      case InputEvent::Type::KeyUp:
        if (e.key == Key::None || k >= up_.size()) break;
        held_[k] = false;
        up_[k] = true;
        break;
      case InputEvent::Type::MouseDown:
        pointerIsTouch_ = false;
        pressPrimary(e.position);
        break;
      case InputEvent::Type::MouseUp:
        pointerIsTouch_ = false;
        releasePrimary(e.position);
        break;
      case InputEvent::Type::MouseMove:
        pointerIsTouch_ = false;
        mousePosition_ = e.position;
        break;
      case InputEvent::Type::TouchBegan: {
        auto it = findTouch(e.touchId);
        if (it == touches_.end()) touches_.push_back({e.touchId, e.position, TouchPhase::Began});
        else *it = {e.touchId, e.position, TouchPhase::Began};
        // A second finger, or one landing while the mouse holds the button, is listed as a touch
        // but does not move the pointer.
        if (!primaryTouch_ && !mouseHeld_) {
          primaryTouch_ = e.touchId;
          pointerIsTouch_ = true;
          pressPrimary(e.position);
        }
        break;
      }
      case InputEvent::Type::TouchMoved: {
        auto it = findTouch(e.touchId);
        if (it != touches_.end()) {
          it->position = e.position;
          // A touch that begins and moves in one frame stays Began, at its latest position, so its
          // start is not missed.
          if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        }
        if (primaryTouch_ == e.touchId) mousePosition_ = e.position;
        break;
      }
      case InputEvent::Type::TouchEnded:
      case InputEvent::Type::TouchCanceled: {
        auto it = findTouch(e.touchId);
        if (it == touches_.end()) break;
        // A tap that begins and ends within one frame still shows as began for that frame.
        if (it->phase == TouchPhase::Began) {
          // Next frame the touch is Stationary, so the carried end is applied then; the primary
          // button likewise goes down in this frame and up in the next.
          carried.push_back(e);
          break;
        }
        it->position = e.position;
        it->phase = e.type == InputEvent::Type::TouchEnded ? TouchPhase::Ended : TouchPhase::Canceled;
        if (primaryTouch_ == e.touchId) {
          primaryTouch_.reset();
          releasePrimary(e.position);
          // mouseUp_ is set as well, so code that acts on a release must also ask
          // mouseButtonCanceled().
          mouseCanceled_ = e.type == InputEvent::Type::TouchCanceled;
        }
        break;
      }
    }
  }
  // Drops the applied events and puts the carried ones ahead of whatever is queued next.
  pending_ = std::move(carried);
}

}  // namespace pl
