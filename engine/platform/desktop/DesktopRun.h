#pragma once
// The desktop run loop: a window, the renderer installed on the engine, and one engine frame per
// displayed frame (dt measured, at most 0.1 s so a stall does not teleport the game).
// With rememberWindow the window opens at the size and full-screen state the preference store
// keeps ("WindowWidth", "WindowHeight" in points, "FullScreen" 0 or 1), and the store follows
// when the user resizes the window or the game switches full screen.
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
  // Receives every event queued for a frame (the window's and the script's) and the duration of
  // every frame stepped: the run as a script that a headless run replays frame for frame.
  InputScript* record = nullptr;
  bool rememberWindow = false;
  bool useStoredSize = true;   // false: window.width and height win over the store's
  std::string screenshot;      // the last frame as PNG; empty: none
  std::function<void()> load;  // called once the renderer is installed, before frame 1
  // Called after every frame, before it is shown (mid-run captures); an answer other than "" ends
  // the run, failed, with it as the error.
  std::function<std::string()> afterFrame;
  // Edited files under the asset folder, and F5, reload the scene in place (HotReload.h).
  bool hotReload = false;
  // F1 shows the inspector overlay (Inspector.h).
  bool inspector = false;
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
