/*
 * Loads mesh and material files and checks both the values that come out and the exact text of the
 * error when a file is refused. Good files are read from the test data folder and compared field
 * by field. Bad ones go through tables of cases: a parameterised test loads each file, errorOf
 * turns the thrown DataError into a string, and that string must equal the file's path plus the
 * expected ending. Material tests also need a live Engine, an asset root for textures and a shader
 * directory set before loading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/DataError.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace pl {
namespace {

std::string data(const std::string& name) { return std::string(RENDER_TEST_DATA_DIR) + "/" + name; }

// Runs the load and returns the text of its DataError. A load that succeeds gives a placeholder
// that matches no expected message, so the comparison fails visibly; an exception of another type
// passes through to the test framework.
std::string errorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const DataError& e) { return e.what(); }
  return "(no error)";
}

TEST(MeshAsset, GridWithBlendShapes) {
  auto m = Mesh::loadAsset(data("plane.mesh.json"));
  ASSERT_EQ(m->vertexCount(), 6u);  // 3 x 2 vertices
  // 3 x 2 vertices enclose 2 x 1 cells, and two triangles per cell make 4.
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
// The expected text starts with the same path that was loaded, so the table holds just the rest:
// line, column, field and reason, as in ":3:21: indices/2: ...", where the 2 is a zero-based index
// into the array.
TEST_P(BadMeshFiles, NameFileLineAndField) {
  const std::string path = data(GetParam().file);
  EXPECT_EQ(errorOf([&] { Mesh::loadAsset(path); }), path + GetParam().message);
}
// Messages carry as much position as the failure has: a file that can't be opened has no line, and
// broken JSON has a line and column but no field.
INSTANTIATE_TEST_SUITE_P(
    MeshAsset, BadMeshFiles,
    ::testing::Values(
        BadFile{"bad_index.mesh.json", ":3:21: indices/2: expected a vertex index from 0 to 2, got 3"},
        BadFile{"bad_colors.mesh.json", ":3:32: colors/1: colour bytes run from 0 to 255"},
        BadFile{"short_shape.mesh.json", ":4:41: blendShapes/0/deltaPositions: expected one [x, y, z] per vertex (6)"},
        BadFile{
            "not_json.mesh.json",
            ":3:1: invalid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        BadFile{"huge_grid.mesh.json", ":1:39: grid/cells/0: expected a number from -1000000 to 1000000, got 1e+30"},
        BadFile{"absent.mesh.json", ": cannot open the file"},
        BadFile{"misspelt_key.mesh.json",
                ":4:24: recalculateNormal: unknown key \"recalculateNormal\" (known keys: positions, normals, colors, "
                "uvs, indices, recalculateNormals, blendShapes, grid)"},
        BadFile{"grid_and_arrays.mesh.json", ":3:13: colors: a grid makes its own vertices: give one or the other"}));

TEST(MaterialAsset, PropertiesAndTexturesFromTheFile) {
  Engine engine;  // the renderer state these calls work on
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
  // Points the root back at the regular asset folder once the texture checks are done.
  setRenderAssetRoot(POLYLOOP_ASSET_DIR);
}

TEST(MaterialAsset, BadFilesNameFileLineAndField) {
  Engine engine;  // the renderer state these calls work on
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  const std::string bad = data("bad_property.material.json");
  // The trailing 2 is the zero-based component, so the third number of the colour is the one
  // refused.
  EXPECT_EQ(errorOf([&] { Material::loadAsset(bad); }),
            bad + ":4:22: properties/_Color/2: expected a number, got \"red\"");
  const std::string missing = data("missing_shader.material.json");
  // The position is that of the shader name in the material, while the message gives the path of
  // the shader file that was looked for.
  EXPECT_EQ(errorOf([&] { Material::loadAsset(missing); }),
            missing + ":1:13: shader: " + POLYLOOP_ASSET_DIR + "/shaders/NoSuchShader.vert: shader file not found");
}

// Numbers and names no material means, each refused with its field.
struct BadMaterial {
  // Serves as both the temporary file's name and the test's suffix, so it must be unique and made
  // of letters, digits or underscores.
  const char* name;
  const char* text;
  const char* says;  // after the file's path
};
class BadMaterials : public ::testing::TestWithParam<BadMaterial> {};
TEST_P(BadMaterials, NameFileLineAndField) {
  Engine engine;  // the renderer state these calls work on
  setRenderAssetRoot(RENDER_TEST_DATA_DIR);
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  // A file per case: CTest runs the cases side by side.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("polyloop-" + std::string(GetParam().name) + ".material.json"))
          .string();
  // The stream is a temporary that closes at the end of this statement, so the text is fully on
  // disk before loadAsset opens the file.
  std::ofstream(path, std::ios::trunc) << GetParam().text;
  EXPECT_EQ(errorOf([&] { Material::loadAsset(path); }), path + GetParam().says);
  setRenderAssetRoot(POLYLOOP_ASSET_DIR);
  std::filesystem::remove(path);
}
// Columns count from 1 and point at the value, even when the key is at fault: in
// RenderQueuePastTheRange 1e12 starts at column 36, and in KeyMisspelt column 34 is the brace
// after "propertes". 1e39 fits a double but not a float, so the range check names its field; 1e999
// overflows even a double and is refused as a number, with no field named.
INSTANTIATE_TEST_SUITE_P(
    MaterialAsset, BadMaterials,
    ::testing::Values(
        BadMaterial{"RenderQueuePastTheRange", R"({"shader": "Unlit", "renderQueue": 1e12})",
                    ":1:36: renderQueue: expected a whole number from 0 to 5000, got 1000000000000.0"},
        BadMaterial{"RenderQueueNegative", R"({"shader": "Unlit", "renderQueue": -1})",
                    ":1:36: renderQueue: expected a whole number from 0 to 5000, got -1"},
        BadMaterial{"FloatPastTheRange", R"({"shader": "Unlit", "properties": {"_Glow": 1e39}})",
                    ":1:45: properties/_Glow: expected a number from -3.4e+38 to 3.4e+38, got 1e+39"},
        BadMaterial{
            "TilingAbsurd",
            R"({"shader": "Unlit", "properties": {"_MainTex": {"texture": "checker.png", "tiling": [1, -1e7]}}})",
            ":1:89: properties/_MainTex/tiling/1: expected a number from -10000 to 10000, got -10000000.0"},
        BadMaterial{"KeyMisspelt", R"({"shader": "Unlit", "propertes": {"_Glow": 1}})",
                    ":1:34: propertes: unknown key \"propertes\" (known keys: shader, renderQueue, properties)"},
        BadMaterial{
            "TextureKeyMisspelt",
            R"({"shader": "Unlit", "properties": {"_MainTex": {"texture": "checker.png", "tilling": [2, 2]}}})",
            ":1:86: properties/_MainTex/tilling: unknown key \"tilling\" (known keys: texture, tiling, offset)"},
        BadMaterial{"KeyGivenTwice", R"({"shader": "Unlit", "shader": "Transparent"})",
                    ":1:31: the key \"shader\" is given twice in one object"},
        BadMaterial{"NumberPastAnyType", R"({"shader": "Unlit", "properties": {"_Glow": 1e999}})",
                    ":1:45: number out of range: 1e999"},
        BadMaterial{
            "TextureAbsolutePath", R"({"shader": "Unlit", "properties": {"_MainTex": {"texture": "/etc/passwd"}}})",
            ":1:60: properties/_MainTex/texture: \"/etc/passwd\" is not a name inside the asset folder (names are relative to it and may not leave it with \"..\")"},
        BadMaterial{
            "TextureOutsideTheAssets",
            R"({"shader": "Unlit", "properties": {"_MainTex": {"texture": "../../../../etc/passwd"}}})",
            ":1:60: properties/_MainTex/texture: \"../../../../etc/passwd\" is not a name inside the asset folder (names are relative to it and may not leave it with \"..\")"}),
    [](const ::testing::TestParamInfo<BadMaterial>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pl
