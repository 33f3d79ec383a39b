/*
 * Makes the terrain's component types available to the host by adding them, one after another, to
 * the single registry instance under the module name "voxel".
 */
#include "voxel/scene/VoxelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "voxel/generators/NoiseSetSource.h"
#include "voxel/generators/NoiseSource.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/scene/TargetFlyer.h"
#include "voxel/overlay/VoxelEngineManagerOverlay.h"

namespace VoxelEngine {

void registerVoxelComponents() {
  auto& r = pl::ComponentRegistry::instance();
  // A named local, so it lives until the function returns and spans the add calls below. An
  // unnamed temporary would be destroyed at the end of this statement, before the first type is
  // added.
  const pl::ComponentRegistry::Module module(r, "voxel");
  r.add(VoxelEngineManagerOverlay::Type());
  r.add<NoiseSource>();
  r.add<NoiseSetSource>();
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
