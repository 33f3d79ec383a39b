/*
 * Translates one batch of backend events into engine state. Key, mouse and touch events become
 * InputEvents and join the engine's input queue in arrival order, keys passing through hostKey
 * first. A resize writes the application's screen size directly, and a quit only changes the
 * return value, so neither reaches the queue.
 */
#include "engine/platform/PlatformInput.h"

#include <cctype>

#include "engine/core/Engine.h"

namespace pl {

namespace {

// Backends name keys in lower case ("space", "a", "f1"); the host's names are capitalised.
Key hostKey(const std::string& name) {
  // Finds the host key in two steps: the table covers the word-like names, and whatever is left is
  // upper-cased for parseKey, so "a" is looked up as "A" and "f1" as "F1". A name neither step
  // knows gives Key::None, which the caller drops.
  if (name.empty()) return Key::None;
  static const std::pair<const char*, Key> named[] = {{"space", Key::Space},
                                                      {"escape", Key::Escape},
                                                      {"return", Key::Return},
                                                      {"tab", Key::Tab},
                                                      {"backspace", Key::Backspace},
                                                      {"left", Key::Left},
                                                      {"right", Key::Right},
                                                      {"up", Key::Up},
                                                      {"down", Key::Down},
                                                      {"leftshift", Key::LeftShift},
                                                      {"rightshift", Key::RightShift},
                                                      {"leftcontrol", Key::LeftControl},
                                                      {"rightcontrol", Key::RightControl}};
  for (const auto& [n, k] : named)
    if (name == n) return k;
  std::string upper = name;
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return parseKey(upper).value_or(Key::None);
}

}  // namespace

bool applyPlatformEvents(const std::vector<PlatformEvent>& events, Engine& engine) {
  // A quit does not end the loop: events after it in the same batch are still queued or applied.
  bool keepRunning = true;
  for (const PlatformEvent& e : events) {
    InputEvent in;
    in.position = e.position;
    in.touchId = static_cast<int>(e.touchId);
    // Inside this switch, break leads to the queue call below, while continue moves to the next
    // event and queues nothing.
    switch (e.kind) {
      case PlatformEvent::Kind::KeyDown:
      case PlatformEvent::Kind::KeyUp:
        in.key = hostKey(e.key);
        if (in.key == Key::None) continue;
        in.type = e.kind == PlatformEvent::Kind::KeyDown ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        break;
      case PlatformEvent::Kind::MouseDown:
      case PlatformEvent::Kind::MouseUp:
        if (e.button != 0) continue;  // the game reads the primary button only
        in.type = e.kind == PlatformEvent::Kind::MouseDown ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
        break;
      case PlatformEvent::Kind::MouseMove: in.type = InputEvent::Type::MouseMove; break;
      case PlatformEvent::Kind::TouchDown: in.type = InputEvent::Type::TouchBegan; break;
      case PlatformEvent::Kind::TouchMove: in.type = InputEvent::Type::TouchMoved; break;
      case PlatformEvent::Kind::TouchUp: in.type = InputEvent::Type::TouchEnded; break;
      case PlatformEvent::Kind::Resized:
        // Takes effect at once, so with several resizes in a batch the last one stands.
        engine.app().screenWidth = e.width;
        engine.app().screenHeight = e.height;
        continue;
      case PlatformEvent::Kind::Quit: keepRunning = false; continue;
    }
    engine.input().queue(in);
  }
  return keepRunning;
}

}  // namespace pl
