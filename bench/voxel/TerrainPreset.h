#pragma once
// The six generators configured with the noise settings of TerrainNoise.json.
#include <memory>
#include <string>
#include <vector>

#include "voxel/TerrainGeneratorBase.h"

namespace VoxelEngine::bench {

struct TerrainPreset {
  std::vector<std::unique_ptr<TerrainGeneratorBase>> generators;  // in overlay order
  std::vector<std::unique_ptr<pl::Component>> noiseSources;       // the generators' slots
  TerrainGeneratorBase* Find(const std::string& name) const;
};

// Throws std::runtime_error naming the file and the field on bad data.
TerrainPreset LoadTerrainPreset(const std::string& path);

}  // namespace VoxelEngine::bench
