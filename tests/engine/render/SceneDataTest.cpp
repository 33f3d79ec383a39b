// Render components as scene data names them: fields, enumerations, assets, and clear errors.
#include <gtest/gtest.h>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"
#include "engine/core/StateDump.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Glow.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/TextRenderer.h"

namespace pl {
namespace {

// Holds one engine per test, with the render components and the renderer set up before a scene is
// read. A test loads a scene through load and then looks at the components or at the error text.
class RenderSceneData : public ::testing::Test {
 protected:
  // Component types are registered first, because a scene names them as strings such as "Camera"
  // and loading has to know them by then.
  void SetUp() override {
    registerRenderComponents();
    installRenderer(engine);
    Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  }
  // Turns the outcome into a string that a test can compare: empty when the scene loaded,
  // otherwise the DataError's message. Other exception types pass through and fail the test.
  std::string load(const std::string& file) {
    try {
      engine.loadSceneNow(std::string(RENDER_TEST_DATA_DIR) + "/" + file);
    } catch (const DataError& e) { return e.what(); }
    return "";
  }
  Engine engine{EngineConfig{RENDER_TEST_DATA_DIR, std::nullopt}};
};

TEST_F(RenderSceneData, LoadsEveryFieldAndAsset) {
  ASSERT_EQ(load("render_scene.json"), "");
  Scene& s = engine.scene();
  auto* cam = s.find("Main Camera")->getComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 7.5f);
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::Depth);
  EXPECT_EQ(cam->cullingMask, 3);
  EXPECT_EQ(cam->rect, Vec4(0, 0, 0.5f, 1));
  EXPECT_FLOAT_EQ(s.find("Main Camera")->getComponent<GlowEffect>()->innerGlowIntensity, 0.75f);
  EXPECT_TRUE(s.find("Main Camera")->getComponent<CameraShaker>());

  auto* plane = s.find("Warp Plane")->getComponent<SkinnedMeshRenderer>();
  // Stops here when the renderer or its mesh is absent, since the lines below dereference both.
  ASSERT_TRUE(plane && plane->sharedMesh);
  EXPECT_EQ(plane->blendShapeCount(), 1);
  EXPECT_FLOAT_EQ(plane->getBlendShapeWeight(0), 25);
  // Weights are percentages: the base height is 0.5 and the shape lifts this vertex by 1, so a
  // weight of 25 gives 0.5 + 0.25 * 1 = 0.75.
  EXPECT_FLOAT_EQ(plane->deformedMesh().positions[4].y, 0.75f) << "0.5 + 25% of the lift";
  EXPECT_FLOAT_EQ(plane->sharedMaterial()->getFloat("_NoiseAmount"), 2.5f);

  auto* wall = s.find("Wall")->getComponent<ShapeRenderer>();
  EXPECT_EQ(wall->shape, ShapeKind::Polyline);
  EXPECT_EQ(wall->points.size(), 3u);
  EXPECT_FALSE(wall->closed);
  EXPECT_EQ(wall->layer, 1);
  EXPECT_EQ(wall->sortingOrder, 4);
  // Three points left open make two segments, and each is a quad of two triangles: 2 * 2 = 4.
  EXPECT_EQ(wall->mesh().triangleCount(), 4u);
  EXPECT_EQ(s.find("Score")->getComponent<TextRenderer>()->alignment, TextAlign::Right);
  auto* chunk = s.find("Chunk")->getComponent<MeshFilter>();
  EXPECT_TRUE(chunk->sharedFarMesh());
  // Compares the pointers, so two equal copies of the mesh would fail here.
  EXPECT_EQ(chunk->sharedFarMesh(), chunk->sharedMesh()) << "one file, one mesh";
  EXPECT_FLOAT_EQ(chunk->farMeshDistance, 40);

  engine.step(0.02f);  // renders on the null device without complaint
  const auto dump = dumpState(engine).dump();
  EXPECT_NE(dump.find("warp.material.json"), std::string::npos);
  EXPECT_NE(dump.find("\"Polyline\""), std::string::npos);
}

// Each message must lead back to the scene file and line. For a bad material it must also carry
// the position inside the material file, 4:22, and the path of the value, so that both files can
// be found from one error.
TEST_F(RenderSceneData, BadValuesStopLoadingWithTheirPlace) {
  const std::string shape = load("bad_shape_scene.json");
  EXPECT_NE(shape.find("bad_shape_scene.json:3:"), std::string::npos) << shape;
  EXPECT_NE(shape.find("shape"), std::string::npos) << shape;
  EXPECT_NE(shape.find("Hexagon"), std::string::npos) << shape;
  const std::string mat = load("bad_material_scene.json");
  EXPECT_NE(mat.find("bad_material_scene.json:3:"), std::string::npos) << mat;
  EXPECT_NE(mat.find("bad_property.material.json:4:22: properties/_Color/2: expected a number"), std::string::npos)
      << mat;
}

// A far or middle mesh without the distance it is drawn from loads, and would never show.
TEST_F(RenderSceneData, AFarMeshWithoutItsDistanceIsAFinding) {
  loadSceneText(engine, engine.scene(), R"({ "objects": [
    { "name": "Camera", "components": [ { "type": "Camera" } ] },
    { "name": "Never", "components": [ { "type": "MeshFilter", "mesh": "plane.mesh.json",
      "farMesh": "plane.mesh.json" }, { "type": "MeshRenderer" } ] },
    { "name": "Far", "components": [ { "type": "MeshFilter", "mesh": "plane.mesh.json",
      "farMesh": "plane.mesh.json", "farMeshDistance": 0.5 }, { "type": "MeshRenderer" } ] },
    { "name": "Near", "components": [ { "type": "MeshFilter", "farMeshDistance": 10 }, { "type": "MeshRenderer" } ] },
    { "name": "Middle", "components": [ { "type": "MeshFilter", "mesh": "plane.mesh.json",
      "midMesh": "plane.mesh.json" }, { "type": "MeshRenderer" } ] }
  ] })",
                "Far.json");
  const std::vector<Object*> roots = engine.scene().roots();
  // "Far" has both mesh and distance, and "Near" has a distance but no far mesh; neither may be
  // reported, which leaves two findings.
  const std::vector<CheckFinding> found = checkTrees(engine.scene(), {roots.begin(), roots.end()}, "Far.json", true);
  // An assertion rather than an expectation, because found[0] and found[1] are read next.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text(),
            "Far.json:4: object 'Never', component 'MeshFilter', field 'farMesh': is never drawn: farMeshDistance is 0 "
            "(the distance from which cameras draw it)");
  EXPECT_EQ(
      found[1].text(),
      "Far.json:9: object 'Middle', component 'MeshFilter', field 'midMesh': is never drawn: midMeshDistance is 0 "
      "(the distance from which cameras draw it)");
}

}  // namespace
}  // namespace pl
