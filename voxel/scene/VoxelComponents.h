#pragma once

namespace VoxelEngine {

// Registers the terrain engine's component types with the host's registry, for scene data:
// the manager, the six generators, the two noise-source components, and the terrain scene's
// flying target and following camera.
void registerVoxelComponents();

}  // namespace VoxelEngine
