// The terrain scene as a player sees it, one golden image per generator
// (tests/data/golden/terrain/<generator>.png): assets/scenes/VoxelScene.json with the real
// renderer, its terrain material and fog, small (160x90) and without the overlay, chunks away
// from the camera drawn merged and far ones from their far meshes. The target stays still at the manager's start point
// and the camera sits where it follows it to, and the picture is taken once streaming has settled, so it does not
// depend on the order in which the workers finished: every chunk within the load distance is
// loaded and every meshable one meshed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Golden.h"
#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/scene/TargetFlyer.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine {
namespace {

class TerrainGolden : public pl::test::GlFixture, public ::testing::WithParamInterface<int> {
 protected:
  int width() const override { return 160; }
  int height() const override { return 90; }
};

// Nothing queued, loading or waiting to be meshed, for longer than one whole load scan (8
// frames): no scan can find anything new.
bool Settled(const VoxelEngineManager& m, int& quietFrames) {
  const bool quiet = m.loadQueue().Count() == 0 && m.LoadsInFlight() == 0 && m.meshQueue().empty();
  quietFrames = quiet ? quietFrames + 1 : 0;
  return quietFrames > 16;
}

TEST_P(TerrainGolden, SettledView) {
  pl::registerEngineComponents();
  registerVoxelComponents();
  pl::Engine& engine = *engine_;
  engine.app().screenWidth = width();
  engine.app().screenHeight = height();
  pl::installRenderer(engine);
  engine.loadBuildList();
  engine.loadSceneNow("VoxelScene");
  engine.step(1.0f / 60.0f);
  auto* manager = engine.scene().findFirst<VoxelEngineManager>();
  auto* flyer = engine.scene().findFirst<TargetFlyer>();
  auto* follow = engine.scene().findFirst<FollowCamera>();
  ASSERT_TRUE(manager && flyer && follow);
  flyer->automatic = false;
  flyer->speed = 0.0f;
  follow->stiffness = 1e6f;  // the camera is where it follows to in every frame
  const auto& button = VoxelEngineManager::GeneratorButtons()[static_cast<std::size_t>(GetParam())];
  manager->SelectGenerator(button);

  int quiet = 0, frames = 0;
  while (!Settled(*manager, quiet) && frames < 3000) {
    engine.step(1.0f / 60.0f);
    ++frames;
  }
  ASSERT_LT(frames, 3000) << button.text << ": streaming did not settle";
  ASSERT_GT(manager->chunks().size(), 1000u) << button.text;
  std::uint64_t triangles = pl::Graphics::trianglesDrawn();
  engine.step(1.0f / 60.0f);
  const std::uint64_t culledTriangles = pl::Graphics::trianglesDrawn() - triangles;
  const pl::Image culled = screen();
  EXPECT_TRUE(pl::test::matchesGolden(std::string("terrain/") + button.generatorClass, culled));
  // The camera leaves out what lies beyond its far distance; the fog is full there, so drawing it
  // changes no pixel.
  auto* camera = engine.scene().findFirst<pl::Camera>();
  ASSERT_TRUE(camera && camera->sphericalFarCulling);
  camera->sphericalFarCulling = false;
  triangles = pl::Graphics::trianglesDrawn();
  engine.step(1.0f / 60.0f);
  EXPECT_LT(culledTriangles, pl::Graphics::trianglesDrawn() - triangles) << button.text << ": nothing was left out";
  const pl::Image whole = screen();
  ASSERT_EQ(whole.pixels.size(), culled.pixels.size());
  int differing = 0;
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
    const pl::Color32 a = whole.pixels[i], b = culled.pixels[i];
    if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1) ++differing;
  }
  EXPECT_EQ(differing, 0) << button.text << ": pixels that differ when drawn without spherical culling";
  camera->sphericalFarCulling = true;

  // The chunks away from the camera are drawn merged, and those far from it from their far meshes,
  // where the fog is thick: with every chunk drawn in full, more triangles are sent and the
  // picture changes only here and there.
  ASSERT_GT(manager->farMeshDistance, 0.0f);
  ASSERT_GT(manager->midMeshDistance, 0.0f);
  for (const auto& [pos, chunk] : manager->chunks())
    if (chunk->chunkRenderObject) {
      chunk->chunkRenderObject->meshFilter->farMeshDistance = 0.0f;
      chunk->chunkRenderObject->meshFilter->midMeshDistance = 0.0f;
    }
  triangles = pl::Graphics::trianglesDrawn();
  engine.step(1.0f / 60.0f);
  EXPECT_LT(culledTriangles, pl::Graphics::trianglesDrawn() - triangles)
      << button.text << ": no chunk was drawn merged or far";
  const pl::Image full = screen();
  differing = 0;
  for (std::size_t i = 0; i < full.pixels.size(); ++i) {
    const pl::Color32 a = full.pixels[i], b = culled.pixels[i];
    if (std::abs(a.r - b.r) > 6 || std::abs(a.g - b.g) > 6 || std::abs(a.b - b.b) > 6) ++differing;
  }
  EXPECT_LT(differing, static_cast<int>(full.pixels.size() / 25))
      << button.text << ": pixels that differ with merged and far meshes";
  manager->JoinWorkers();
}

INSTANTIATE_TEST_SUITE_P(
    Generators, TerrainGolden, ::testing::Range(0, 6), [](const ::testing::TestParamInfo<int>& info) {
      return std::string(VoxelEngineManager::GeneratorButtons()[static_cast<std::size_t>(info.param)].generatorClass);
    });

}  // namespace
}  // namespace VoxelEngine
