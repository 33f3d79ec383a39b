// Far and merged meshes leave no gap: wherever the picture of the terrain drawn in full shows
// terrain, so does the picture with any mix of chunks drawn in full, merged or far, whichever
// chunks the cameras' distances pick. A
// gap would show the background through the terrain. The fog is off, so every pixel of terrain
// keeps a colour of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Golden.h"
#include "TestWorld.h"
#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "voxel/meshers/FarMesh.h"
#include "voxel/meshers/MergedFaces.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/render/FaceGroups.h"
#include "voxel/scene/TargetFlyer.h"

namespace VoxelEngine {
namespace {

class FarMeshGl : public pl::test::GlFixture {
 protected:
  int width() const override { return 192; }
  int height() const override { return 128; }
};

// Rolling ground between about y = 30 and 70 with a cave under it and loose voxels above it: the
// half-resolution shape differs from the voxels at every chunk side.
std::uint8_t Ground(int x, int y, int z) {
  const float height = 50.0f + 12.0f * std::sin(0.11f * static_cast<float>(x)) +
                       9.0f * std::cos(0.07f * static_cast<float>(z) + 0.03f * static_cast<float>(x)) +
                       static_cast<float>((x * 7 + z * 13) % 3);
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(z) * 83492791u;
  h = (h ^ (h >> 13)) * 0x5bd1e995u;
  const bool loose = static_cast<float>(y) < height + 6.0f && (h >> 15) % 23 == 0;
  const float dx = static_cast<float>(x) - 80.0f, dy = static_cast<float>(y) - 36.0f,
              dz = static_cast<float>(z) - 70.0f;
  const bool cave = dx * dx * 0.05f + dy * dy * 0.6f + dz * dz * 0.02f < 40.0f;
  const bool solid = (static_cast<float>(y) < height && !cave) || loose;
  return static_cast<std::uint8_t>(solid ? 128 + (static_cast<int>(height) - y + 256) % 90 : 100);
}

TEST_F(FarMeshGl, MixedChunksLeaveNoGap) {
  test::FunctionGenerator gen(Ground);
  VoxelEngineManager manager;
  manager.terrainGenerator = &gen;
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 6; ++z) manager.LoadChunk(Vector3i(x, y, z));

  pl::registerEngineComponents();
  pl::Engine& engine = *engine_;
  engine.app().screenWidth = width();
  engine.app().screenHeight = height();
  pl::installRenderer(engine);
  auto material = std::make_shared<pl::Material>(pl::Shader::find("Terrain"));
  material->setFloat("_FogStart", 1e6f);
  material->setFloat("_FogEnd", 2e6f);
  std::vector<pl::MeshFilter*> filters;
  MeshContext context;
  for (int x = 1; x < 6; ++x)
    for (int y = 1; y < 3; ++y)
      for (int z = 1; z < 6; ++z) {
        Chunk& chunk = manager.GetChunkUnsafe(Vector3i(x, y, z));
        std::unique_ptr<pl::Mesh> mesh = MeshBuilder::BuildMesh(chunk, MeshType::AmbientOcclusion, gen, context);
        if (!mesh) continue;
        std::unique_ptr<pl::Mesh> far = BuildFarMesh(MeshBuilder::InputOf(chunk, &gen), context);
        std::unique_ptr<pl::Mesh> mid = MergeFlatFaces(*mesh);
        GroupFacesByDirection(*mesh);
        GroupFacesByDirection(*far);
        GroupFacesByDirection(*mid);
        pl::Object* o = engine.scene().createObject(ChunkRenderObject::NameFor(chunk.chunkPos));
        o->setPosition(chunk.realPos);
        auto* filter = o->addComponent<pl::MeshFilter>();
        filter->setMesh(std::move(mesh));
        filter->setFarMesh(std::move(far));
        filter->setMidMesh(std::move(mid));
        o->addComponent<pl::MeshRenderer>()->setSharedMaterial(material);
        filters.push_back(filter);
      }
  ASSERT_GT(filters.size(), 30u);

  pl::Object* eye = engine.scene().createObject("Camera");
  auto* camera = eye->addComponent<pl::Camera>();
  camera->orthographic = false;
  camera->fieldOfView = 70.0f;
  camera->nearClipPlane = 0.1f;
  camera->farClipPlane = 1000.0f;
  const pl::Color32 background{255, 0, 255, 255};
  camera->backgroundColor = pl::Color(1, 0, 1, 1);

  auto frame = [&](float midDistance, float farDistance, std::uint64_t& triangles) {
    for (pl::MeshFilter* f : filters) {
      f->midMeshDistance = midDistance;
      f->farMeshDistance = farDistance;
    }
    const std::uint64_t before = pl::Graphics::trianglesDrawn();
    engine.step(1.0f / 60.0f);
    triangles = pl::Graphics::trianglesDrawn() - before;
    return screen();
  };
  // Every eye is in the air, inside the meshed chunks' boxes or above them: the boxes' sides are
  // open where the ground is cut, and a ray through them would start inside the ground, where the
  // two shapes need not agree.
  struct Eye {
    pl::Vec3 at, lookAt;
  };
  for (const Eye& e : {Eye{{40, 90, 40}, {110, 45, 110}}, Eye{{190, 80, 180}, {90, 50, 90}},
                       Eye{{100, 62, 40}, {100, 55, 180}}, Eye{{60, 150, 60}, {110, 40, 120}}}) {
    SCOPED_TRACE("eye at " + std::to_string(e.at.x) + ", " + std::to_string(e.at.y) + ", " + std::to_string(e.at.z));
    eye->setPosition(e.at);
    eye->setRotation(FollowCamera::LookRotation(e.lookAt - e.at));
    std::uint64_t fullTriangles = 0;
    const pl::Image full = frame(0.0f, 0.0f, fullTriangles);
    int terrain = 0;
    for (const pl::Color32& p : full.pixels) terrain += p != background;
    ASSERT_GT(terrain, static_cast<int>(full.pixels.size() / 4)) << "the terrain is out of view";
    // Every chunk far, every chunk merged, then the near ones in full, the middle ones merged and
    // the far ones far.
    struct Levels {
      float mid, far;
    };
    for (const Levels& l : {Levels{0.0f, 0.001f}, Levels{0.001f, 0.0f}, Levels{0.0f, 30.0f}, Levels{20.0f, 60.0f},
                            Levels{40.0f, 100.0f}}) {
      SCOPED_TRACE("merged from " + std::to_string(l.mid) + ", far from " + std::to_string(l.far));
      std::uint64_t triangles = 0;
      const pl::Image mixed = frame(l.mid, l.far, triangles);
      EXPECT_LT(triangles, fullTriangles) << "no chunk was drawn merged or far";
      int gaps = 0;
      for (std::size_t i = 0; i < full.pixels.size(); ++i)
        gaps += full.pixels[i] != background && mixed.pixels[i] == background;
      EXPECT_EQ(gaps, 0) << "pixels of terrain that show the background";
    }
  }
}

}  // namespace
}  // namespace VoxelEngine
