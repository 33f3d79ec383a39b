#pragma once
// The desktop run loop: a window, the renderer installed on the engine, and one engine frame per
// displayed frame (dt measured, at most 0.1 s so a stall does not teleport the game).
#include <string>

#include "engine/platform/desktop/SdlWindow.h"

namespace pl {

class Engine;

// Runs until the game quits or the window is closed. Returns false, with the reason, when no
// window or GL context can be opened.
bool runDesktop(Engine& engine, const WindowConfig& config, std::string* error);

}  // namespace pl
