#pragma once

namespace game {

// Adds the game's component types (run loop, panels, screen effects) to the registry so scene
// data can name them. The executables call it once at start, beside the host's own registrations.
void registerGameComponents();

}  // namespace game
