#pragma once

namespace game {

// Adds every component type a game scene may name to the registry: the host's
// (pl::registerEngineComponents) and the game's own, run loop, panels and screen effects. The
// runners, the game's tests, its fuzz target and its benchmark call it once at start.
void registerGameComponents();

// The run loop's own types (the player, the state and score managers, the beat and the clones).
void registerRunComponents();

}  // namespace game
