#pragma once

namespace game {

// Adds the screen effects' component types to the registry (scene data names them).
void registerEffectsComponents();

}  // namespace game
