#pragma once

namespace game {

// Adds the panel, scene-flow, device-setting and portal component types to the registry.
// registerGameComponents() calls it with the other modules of the game.
void registerFlowComponents();

}  // namespace game
