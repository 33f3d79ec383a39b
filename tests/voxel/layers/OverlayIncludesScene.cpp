// Built against voxel_overlay: its own header and the core's are found, the scene part's must not be.
#include "voxel/overlay/VoxelEngineManagerOverlay.h"
#include "voxel/scene/TargetFlyer.h"
