/*
 * Adds the engine's component types one by one to the single shared registry, so that scene data
 * can use them; besides the manager, generators and noise sources, this takes in TargetFlyer and
 * FollowCamera.
 */
#include "voxel/VoxelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "voxel/NoiseSetSource.h"
#include "voxel/NoiseSource.h"
#include "voxel/TerrainGeneratorSIMD_Caves.h"
#include "voxel/TerrainGeneratorSIMD_Desert.h"
#include "voxel/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/TerrainGenerator_AlienPlanet.h"
#include "voxel/TerrainGenerator_CrackedSurface.h"
#include "voxel/TerrainGenerator_GrassLand.h"
#include "voxel/TargetFlyer.h"
#include "voxel/VoxelEngineManager.h"

namespace VoxelEngine {

void registerVoxelComponents() {
  auto& r = pl::ComponentRegistry::instance();
  r.add<VoxelEngineManager>();
  r.add<NoiseSource>();
  r.add<NoiseSetSource>();
  // The generators go in as their concrete classes; the bases TerrainGenerator and
  // TerrainGeneratorSIMD are not registered.
  r.add<TerrainGenerator_GrassLand>();
  r.add<TerrainGenerator_AlienPlanet>();
  r.add<TerrainGenerator_CrackedSurface>();
  r.add<TerrainGeneratorSIMD_Desert>();
  r.add<TerrainGeneratorSIMD_FloatingIslands>();
  r.add<TerrainGeneratorSIMD_Caves>();
  r.add<TargetFlyer>();
  r.add<FollowCamera>();
}

}  // namespace VoxelEngine
