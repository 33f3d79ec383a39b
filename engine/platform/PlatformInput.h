#pragma once
// Turns a backend's events into the host's input queue and application state.
#include <vector>

#include "engine/platform/PlatformEvents.h"

namespace pl {

class Engine;

// Queues input events, applies resizes to the screen size and returns false on a quit request.
bool applyPlatformEvents(const std::vector<PlatformEvent>& events, Engine& engine);

}  // namespace pl
