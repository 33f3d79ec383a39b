// Built against voxel_core alone: the core's own header is found, the scene part's must not be.
#include "voxel/storage/Chunk.h"
#include "voxel/scene/VoxelComponents.h"
