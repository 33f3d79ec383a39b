#include <gtest/gtest.h>

#include "engine/core/DataError.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace pl {
namespace {

std::string data(const std::string& name) { return std::string(RENDER_TEST_DATA_DIR) + "/" + name; }

std::string errorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(MeshAsset, GridWithBlendShapes) {
  auto m = Mesh::loadAsset(data("plane.mesh.json"));
  ASSERT_EQ(m->vertexCount(), 6u);  // 3 x 2 vertices
  EXPECT_EQ(m->triangleCount(), 4u);
  EXPECT_EQ(m->positions.front(), Vec3(-1, -0.5f, 0));
  EXPECT_EQ(m->positions.back(), Vec3(1, 0.5f, 0));
  EXPECT_EQ(m->uvs.back(), Vec2(1, 1));
  ASSERT_EQ(m->blendShapes.size(), 1u);
  EXPECT_EQ(m->blendShapes[0].name, "lift");
}

struct BadFile {
  const char* file;
  const char* message;  // after the file's path
};
class BadMeshFiles : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadMeshFiles, NameFileLineAndField) {
  const std::string path = data(GetParam().file);
  EXPECT_EQ(errorOf([&] { Mesh::loadAsset(path); }), path + GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(
    MeshAsset, BadMeshFiles,
    ::testing::Values(BadFile{"bad_index.mesh.json", ":3:21: indices/2: expected a vertex index from 0 to 2, got 3"},
                      BadFile{"bad_colors.mesh.json", ":3:32: colors/1: colour bytes run from 0 to 255"},
                      BadFile{"short_shape.mesh.json", ":4:41: blendShapes/0/deltaPositions: expected one [x, y, z] per vertex (6)"},
                      BadFile{"not_json.mesh.json", ":3:1: invalid JSON"},
                      BadFile{"absent.mesh.json", ": cannot open the file"}));

TEST(MaterialAsset, PropertiesAndTexturesFromTheFile) {
  setRenderAssetRoot(RENDER_TEST_DATA_DIR);
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  auto m = Material::loadAsset(data("warp.material.json"));
  EXPECT_EQ(m->renderQueue, 2500);
  EXPECT_FLOAT_EQ(m->getFloat("_NoiseAmount"), 2.5f);
  EXPECT_EQ(m->getColor("_BlackColor"), (Color{0, 0, 0, 1}));
  EXPECT_EQ(m->color(), (Color{1, 1, 1, 1})) << "the shader's default";
  ASSERT_TRUE(m->mainTexture());
  EXPECT_EQ(m->mainTexture()->width(), 4);
  EXPECT_EQ(m->getTextureScale("_MainTex"), Vec2(7, 7));
  EXPECT_EQ(m->getTextureOffset("_MainTex"), Vec2(-3, -3));
  setRenderAssetRoot(POLYLOOP_ASSET_DIR);
}

TEST(MaterialAsset, BadFilesNameFileLineAndField) {
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  const std::string bad = data("bad_property.material.json");
  EXPECT_EQ(errorOf([&] { Material::loadAsset(bad); }), bad + ":4:22: properties/_Color/2: expected a number, got \"red\"");
  const std::string missing = data("missing_shader.material.json");
  EXPECT_EQ(errorOf([&] { Material::loadAsset(missing); }),
            missing + ":1:13: shader: " + POLYLOOP_ASSET_DIR + "/shaders/NoSuchShader.vert: shader file not found");
}

}  // namespace
}  // namespace pl
