// A chunk's faces in cull ranges look exactly as without them, from every side and from inside,
// with the terrain's own material: the ranges a camera leaves out hold only faces its culling
// drops anyway. From outside the chunk, fewer triangles are sent.
#include <gtest/gtest.h>

#include "Golden.h"
#include "TestWorld.h"
#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/render/FaceGroups.h"
#include "voxel/scene/TargetFlyer.h"

namespace VoxelEngine {
namespace {

class FaceGroupsGl : public pl::test::GlFixture {
 protected:
  int width() const override { return 96; }
  int height() const override { return 96; }
};

TEST_F(FaceGroupsGl, DrawTheSamePixelsFromAnyEye) {
  // Random voxels, a quarter solid: faces of all six directions everywhere in the chunk.
  test::FunctionGenerator gen([](int x, int y, int z) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(z) * 83492791u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    return static_cast<std::uint8_t>((h >> 15) % 4 == 0 ? 200 : 40);
  });
  VoxelEngineManager manager;
  manager.terrainGenerator = &gen;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) manager.LoadChunk(Vector3i(x, y, z));
  std::shared_ptr<pl::Mesh> mesh =
      MeshBuilder::BuildMesh(manager.GetChunkUnsafe(Vector3i(1, 1, 1)), MeshType::AmbientOcclusion, gen);
  ASSERT_TRUE(mesh);
  GroupFacesByDirection(*mesh);
  const std::vector<pl::Mesh::CullRange> ranges = mesh->cullRanges;
  ASSERT_GE(ranges.size(), 6u);

  pl::registerEngineComponents();
  pl::Engine& engine = *engine_;  // the fixture's, which owns the GL context
  engine.app().screenWidth = width();
  engine.app().screenHeight = height();
  pl::installRenderer(engine);
  pl::Object* chunk = engine.scene().createObject("Chunk");
  chunk->addComponent<pl::MeshFilter>()->setMesh(mesh);
  chunk->addComponent<pl::MeshRenderer>()->setSharedMaterial(
      std::make_shared<pl::Material>(pl::Shader::find("Terrain")));
  pl::Object* eye = engine.scene().createObject("Camera");
  auto* camera = eye->addComponent<pl::Camera>();
  camera->orthographic = false;
  camera->fieldOfView = 70.0f;
  camera->nearClipPlane = 0.1f;

  const pl::Vec3 centre(16.0f);
  struct Eye {
    pl::Vec3 at;
    bool outside;
  };
  for (const Eye& e :
       {Eye{{60, 45, -30}, true}, Eye{{-25, 70, 50}, true}, Eye{{-40, -35, -40}, true}, Eye{{16, 16, -50}, true},
        Eye{{90, 10, 20}, true}, Eye{{16, -60, 16}, true}, Eye{{10, 20, 12}, false}, Eye{{30, 3, 29}, false}}) {
    SCOPED_TRACE("eye at " + std::to_string(e.at.x) + ", " + std::to_string(e.at.y) + ", " + std::to_string(e.at.z));
    eye->setPosition(e.at);
    eye->setRotation(FollowCamera::LookRotation(e.outside ? centre - e.at : pl::Vec3(1, 0.3f, 0.6f)));
    auto frame = [&](std::uint64_t& triangles) {
      const std::uint64_t before = pl::Graphics::trianglesDrawn();
      engine.step(1.0f / 60.0f);
      triangles = pl::Graphics::trianglesDrawn() - before;
      return screen();
    };
    std::uint64_t withRanges = 0, whole = 0;
    mesh->cullRanges = ranges;
    const pl::Image grouped = frame(withRanges);
    mesh->cullRanges.clear();
    const pl::Image all = frame(whole);
    EXPECT_EQ(whole, mesh->triangleCount());
    EXPECT_TRUE(grouped.pixels == all.pixels) << "the ranges change the picture";
    if (e.outside) { EXPECT_LT(withRanges, whole * 3 / 4); }
  }
}

}  // namespace
}  // namespace VoxelEngine
