// The terrain scene as scene data: the manager, the six generators and their noise sources are
// wired by the host's loader, generators configure themselves in their creation step, and the
// chunks they make hash the same on one and on eight threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "TestWorld.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/VoxelComponents.h"

namespace VoxelEngine {
namespace {

const std::string kScene = VOXEL_TEST_DATA_DIR "/VoxelTerrain.json";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TerrainScene : public ::testing::Test {
 protected:
  void SetUp() override {
    registerVoxelComponents();
    engine.loadSceneNow(kScene);
    engine.step(1.0f / 60.0f);  // creation steps: the generators configure themselves
    manager = engine.scene().findFirst<VoxelEngineManager>();
    ASSERT_NE(manager, nullptr);
  }
  std::vector<TerrainGeneratorBase*> Generators() const {
    return engine.scene().findAll<TerrainGeneratorBase>();
  }
  pl::Engine engine;
  VoxelEngineManager* manager = nullptr;
};

TEST_F(TerrainScene, WiresTheManagerGeneratorsAndNoiseSources) {
  auto* grass = engine.scene().findFirst<TerrainGenerator_GrassLand>();
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(manager->terrainGenerator.load(), grass);
  EXPECT_EQ(manager->ParentObject()->name(), "Voxel Engine");
  ASSERT_EQ(grass->noiseSources.size(), 2u);
  EXPECT_EQ(grass->noiseSources[1]->object().name(), "Perturbation");
  // Bounds move with the perturbation amplitude of slot 1 (8 in the scene).
  EXPECT_EQ(grass->MinHeight(), -28.0f);
  EXPECT_EQ(grass->MaxHeight(), 28.0f);
  EXPECT_EQ(grass->InterpSize(), 9);
  auto* desert = engine.scene().findFirst<TerrainGeneratorSIMD_Desert>();
  ASSERT_NE(desert, nullptr);
  EXPECT_EQ(desert->InterpSize(), 17);
  EXPECT_EQ(desert->MaxHeight(), 60.0f);
  EXPECT_EQ(Generators().size(), 6u);
}

// Every generator makes terrain with the scene's noise (a mixed chunk near the origin), and
// that chunk hashes the same generated alone or by 8 threads at once.
TEST_F(TerrainScene, SurfaceChunksAreMixedAndDeterministicAcrossThreads) {
  for (TerrainGeneratorBase* g : Generators()) {
    manager->SetTerrainGenerator(g);
    Vector3i pos;
    bool mixed = false;
    std::uint64_t expected = 0;
    for (int i = 0; i < 64 && !mixed; ++i) {
      Chunk c;
      c.Setup(Vector3i(i % 4, (i / 16) % 2 == 0 ? -(i / 32) : i / 32 - 1, (i / 4) % 4 - 2));
      if (!c.CheckTerrainBounds(*g)) continue;
      c.GenerateVoxelData(*g);
      if (c.fillType != Chunk::FillType::Mixed) continue;
      mixed = true;
      pos = c.chunkPos;
      expected = test::HashVoxels(c);
    }
    ASSERT_TRUE(mixed) << g->Name();
    std::vector<std::unique_ptr<Chunk>> chunks;
    for (int t = 0; t < 8; ++t) {
      chunks.push_back(std::make_unique<Chunk>());
      chunks.back()->Setup(pos);
    }
    std::vector<std::thread> threads;
    for (auto& c : chunks) threads.emplace_back([&c, g] { c->GenerateVoxelData(*g); });
    for (auto& t : threads) t.join();
    for (auto& c : chunks) EXPECT_EQ(test::HashVoxels(*c), expected) << g->Name();
  }
}

TEST(TerrainSceneData, BadNoiseSettingIsNamed) {
  registerVoxelComponents();
  const std::string good = ReadFile(kScene);
  ASSERT_FALSE(good.empty());
  const std::string bad = std::regex_replace(good, std::regex("\"octaves\": 3"), "\"octaves\": 0",
                                             std::regex_constants::format_first_only);
  const auto path = std::filesystem::temp_directory_path() / "polyloop-bad-terrain.json";
  std::ofstream(path) << bad;
  pl::Engine engine;
  try {
    engine.loadSceneNow(path.string());
    FAIL() << "octaves 0 accepted";
  } catch (const pl::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("Terrain Generators/GrassLand/Terrain Noise"),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("octaves: expected an integer from 1 to 16"),
              std::string::npos)
        << e.what();
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace VoxelEngine
