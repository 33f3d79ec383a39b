#pragma once
// The desktop run loop: a window, the renderer installed on the engine, and one engine frame per
// displayed frame (dt measured, at most 0.1 s so a stall does not teleport the game).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/InputScript.h"

#include "engine/platform/desktop/SdlWindow.h"

namespace pl {

class Engine;

struct DesktopOptions {
  WindowConfig window;
  std::optional<std::uint64_t> frames;  // empty: until the game quits or the window closes
  const InputScript* input = nullptr;   // scripted input on top of the window's
  std::string screenshot;               // the last frame as PNG; empty: none
  std::function<void()> load;           // called once the renderer is installed, before frame 1
};

struct DesktopResult {
  bool opened = false;  // false: no window or GL context (error says why); nothing ran
  bool ok = false;
  std::string error;
};

// Runs until the game quits, the window is closed or the frames are done.
DesktopResult runDesktop(Engine& engine, const DesktopOptions& options);
// The same with only a window configuration. Returns false, with the reason, when no window or
// GL context can be opened.
bool runDesktop(Engine& engine, const WindowConfig& config, std::string* error);

}  // namespace pl
