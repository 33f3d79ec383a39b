#pragma once

namespace VoxelEngine {

// Registers the terrain engine's component types with the host's registry, for scene data:
// the manager, the six generators and the two noise-source components.
void registerVoxelComponents();

}  // namespace VoxelEngine
