// Built against voxel_core alone: the core's own header is found, the overlay's must not be.
#include "voxel/streaming/VoxelEngineManager.h"
#include "voxel/overlay/VoxelEngineManagerOverlay.h"
