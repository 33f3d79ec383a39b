// Soak: a minute of game time streaming the test scene's real terrain around a moving target,
// switching generator (ResetAll while workers run) every 1.5 s. Nothing may crash or leak (run
// it under the address sanitizer's leak checker), every reset must show no worker counted, and
// no chunk of a load abandoned by a reset may reach the chunk map afterwards.
//
// Long, so it runs only when POLYLOOP_SOAK=1 (CTest label "soak"); otherwise it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "voxel/storage/Chunk.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine {
namespace {

// Which generator last filled each chunk object, written by the workers.
struct Stamps {
  std::mutex m;
  std::unordered_map<const Chunk*, int> by;
};

// A scene generator that records, for every chunk it fills, that it was the one.
class Stamping : public TerrainGeneratorBase {
  PL_COMPONENT(Stamping)
 public:
  static void describe(pl::Describe<Stamping>&) {}
  Stamping(const TerrainGeneratorBase* inner = nullptr, int id = 0, Stamps* stamps = nullptr)
      : inner_(inner), id_(id), stamps_(stamps) {
    if (inner) {
      minHeight = inner->MinHeight();
      maxHeight = inner->MaxHeight();
      minVoxel = inner->MinVoxel();
      maxVoxel = inner->MaxVoxel();
    }
  }
  void GenerateChunk(Chunk& chunk) const override {
    inner_->GenerateChunk(chunk);
    std::lock_guard<std::mutex> l(stamps_->m);
    stamps_->by[&chunk] = id_;
  }
  pl::Color32 DensityColor(Voxel v) const override { return inner_->DensityColor(v); }
  const char* Name() const override { return "Stamping"; }
  bool Floods(const Chunk& c) const { return minHeight > c.realPos.y + 32.0f || c.realPos.y > maxHeight; }

 private:
  const TerrainGeneratorBase* inner_;
  int id_;
  Stamps* stamps_;
};

TEST(Soak, StreamingWithGeneratorSwitchesForAMinute) {
  const char* on = std::getenv("POLYLOOP_SOAK");
  if (on == nullptr || std::string(on) != "1") GTEST_SKIP() << "set POLYLOOP_SOAK=1 to run";
  registerVoxelComponents();
  Stamps stamps;
  std::vector<std::unique_ptr<Stamping>> gens;
  {
    pl::Engine engine;
    engine.loadSceneNow(VOXEL_TEST_DATA_DIR "/VoxelTerrain.json");
    auto* manager = engine.scene().findFirst<VoxelEngineManager>();
    ASSERT_NE(manager, nullptr);
    pl::Object* target = engine.scene().createObject("Target");
    manager->targetTransform = target;
    const float dt = 1.0f / 60.0f;
    engine.step(dt);  // generators configure themselves
    int id = 0;
    for (TerrainGeneratorBase* g : engine.scene().findAll<TerrainGeneratorBase>())
      gens.push_back(std::make_unique<Stamping>(g, ++id, &stamps));
    ASSERT_EQ(gens.size(), 6u);
    std::size_t current = 0;
    manager->SetTerrainGenerator(gens[current].get());
    manager->ResetAll(false);
    long resets = 0, resetsWithWorkers = 0, checked = 0;
    std::size_t maxLoaded = 0;
    for (int frame = 1; frame <= 60 * 60; ++frame) {
      target->setPosition(target->position() + pl::Vec3(100.0f * dt, 0, 0));
      engine.step(dt);
      if (frame % 90 == 0) {
        if (manager->threadCount > 0) ++resetsWithWorkers;
        current = (current + 1) % gens.size();
        manager->SetTerrainGenerator(gens[current].get());
        manager->ResetAll(false);
        ++resets;
        ASSERT_EQ(manager->threadCount, 0);
        ASSERT_EQ(manager->LoadsInFlight(), 0u);
        ASSERT_TRUE(manager->chunks().empty());
      }
      const Stamping& g = *gens[current];
      std::lock_guard<std::mutex> l(stamps.m);
      for (const auto& e : manager->chunks()) {
        if (g.Floods(*e.second)) continue;
        const auto it = stamps.by.find(e.second.get());
        ASSERT_NE(it, stamps.by.end()) << e.first.ToString();
        // Generated in this phase, so by the current generator: a chunk of another was
        // abandoned by a reset.
        ASSERT_EQ(it->second, static_cast<int>(current) + 1) << e.first.ToString() << " frame " << frame;
        ++checked;
      }
      maxLoaded = std::max(maxLoaded, manager->chunks().size());
    }
    EXPECT_EQ(resets, 40);
    EXPECT_GT(resetsWithWorkers, 20);
    EXPECT_GT(checked, 10000);
    EXPECT_GT(maxLoaded, 1000u);
    // The engine and its scene go first; the workers are joined before the generators go.
  }
}

}  // namespace
}  // namespace VoxelEngine
