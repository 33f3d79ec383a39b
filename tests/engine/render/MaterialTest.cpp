/*
 * Checks how a material takes its starting values from its shader, keeps its own properties and
 * holds textures, and how shader loading reports errors. Most cases build a small shader from
 * source text through shaderWith, which needs no GL context until a pass is set. The last case
 * instead loads shader files by name, so it first needs an engine and a shader directory.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"

namespace pl {
namespace {

const char* kVert =
    "uniform mat4 pl_MatrixMVP;\nin vec3 aPosition;\nvoid main() { gl_Position = pl_MatrixMVP * vec4(aPosition, 1.0); }\n";

std::shared_ptr<Shader> shaderWith(const std::string& fragHeader, std::string* error = nullptr) {
  return Shader::fromSource("Test", kVert, fragHeader + "out vec4 c;\nvoid main() { c = vec4(1.0); }\n", error);
}

TEST(Material, StartsWithTheShadersDefaultsAndRenderState) {
  auto sh = shaderWith(
      "#pragma pl default _Color 1 0.5 0.25 1\n#pragma pl default _Amount 3\n#pragma pl blend alpha\n#pragma pl zwrite off\n");
  ASSERT_TRUE(sh);
  Material m(sh);
  EXPECT_EQ(m.color(), (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_FLOAT_EQ(m.getFloat("_Amount"), 3);
  EXPECT_EQ(m.renderState.blend, BlendMode::Alpha);
  EXPECT_FALSE(m.renderState.depthWrite);
  // The header has no ztest line, so depth testing keeps its default of on.
  EXPECT_TRUE(m.renderState.depthTest);
}

TEST(Material, UnsetPropertiesReadAsNeutralValues) {
  Material m(shaderWith(""));
  EXPECT_FALSE(m.hasProperty("_X"));
  EXPECT_EQ(m.getFloat("_X"), 0.0f);
  EXPECT_EQ(m.getVector("_X"), Vec4(0.0f));
  // A scale of 1 with an offset of 0 leaves texture coordinates unchanged, which is why scale does
  // not read as zero like the other unset values.
  EXPECT_EQ(m.getTextureScale("_MainTex"), Vec2(1.0f));
  EXPECT_EQ(m.getTextureOffset("_MainTex"), Vec2(0.0f));
  EXPECT_EQ(m.mainTexture(), nullptr);
}

TEST(Material, ACopyOwnsItsValuesButSharesTextures) {
  auto tex = std::make_shared<Texture2D>(2, 2);
  Material shared(shaderWith(""));
  shared.setFloat("_NoiseAmount", 2.5f);
  shared.setColor("_BlackColor", Color{0, 0, 0, 1});
  shared.setMainTexture(tex);
  shared.setTextureScale("_MainTex", {7, 7});
  shared.setTextureOffset("_MainTex", {-3, -3});

  // The changes to the copy below must not reach the original, as they would if the two shared one
  // property table.
  Material copy = shared;
  copy.setFloat("_NoiseAmount", 0.0f);
  copy.setTextureScale("_MainTex", {1, 1});
  EXPECT_FLOAT_EQ(shared.getFloat("_NoiseAmount"), 2.5f);
  EXPECT_EQ(shared.getTextureScale("_MainTex"), Vec2(7, 7));
  // Only the copy's scale was changed; the offset set on the original came along and is kept
  // separately from the scale.
  EXPECT_EQ(copy.getTextureOffset("_MainTex"), Vec2(-3, -3));
  EXPECT_EQ(copy.mainTexture(), tex);
  EXPECT_EQ(copy.getColor("_BlackColor"), (Color{0, 0, 0, 1}));
  EXPECT_EQ(copy.shader(), shared.shader());
}

TEST(Material, TexturesByReferenceShareOwnershipWhenTheyCan) {
  Material m(shaderWith(""));
  auto shared = std::make_shared<RenderTexture>(4, 4, false);
  m.setMainTexture(*shared);
  EXPECT_EQ(m.mainTexture(), shared);
  // One count is the local pointer, the other the material's.
  EXPECT_EQ(shared.use_count(), 2) << "the material now keeps it alive";
  Texture2D local(2, 2);
  m.setMainTexture(local);
  EXPECT_EQ(m.mainTexture().get(), &local);
  // A pointer that is set but has a use count of 0 owns nothing, so a texture passed this way must
  // outlive its use by the material.
  EXPECT_EQ(m.mainTexture().use_count(), 0) << "not owned: the caller keeps it alive";
  // Setting another texture released the material's share of the first one.
  EXPECT_EQ(shared.use_count(), 1);
}

// Building the shader succeeds without a context; the failure appears at setPass, which returns
// false and leaves the reason on the shader.
TEST(Material, SetPassFailsWithoutGl) {
  Material m(shaderWith(""));
  EXPECT_FALSE(m.setPass());
  EXPECT_EQ(m.shader()->error(), "no GL context");
}

// Bad pragma lines are scene data errors: the message names the file, the line and the field.
struct PragmaCase {
  std::string header;
  std::string message;
};
class BadPragmas : public ::testing::TestWithParam<PragmaCase> {};
TEST_P(BadPragmas, NameFileAndLine) {
  std::string err;
  EXPECT_FALSE(shaderWith(GetParam().header, &err));
  EXPECT_EQ(err, GetParam().message);
}
// In order: a bad blend word, a bad switch value on the second line, a default without numbers,
// and an unknown keyword.
INSTANTIATE_TEST_SUITE_P(
    Shader, BadPragmas,
    ::testing::Values(PragmaCase{"#pragma pl blend sometimes\n",
                                 "Test.frag:1: blend: expected alpha, additive, premultiplied or off, got 'sometimes'"},
                      PragmaCase{"\n#pragma pl ztest maybe\n", "Test.frag:2: ztest: expected on or off, got 'maybe'"},
                      PragmaCase{"#pragma pl default _Color\n",
                                 "Test.frag:1: default: expected a property name and 1 to 4 numbers"},
                      PragmaCase{"#pragma pl glitter on\n", "Test.frag:1: unknown '#pragma pl glitter'"}));

TEST(Shader, MissingFilesAreNamed) {
  Engine engine;  // the renderer state these calls work on
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  std::string err;
  EXPECT_FALSE(Shader::find("NoSuchShader", &err));
  // The message names the .vert file, although a shader also has a fragment part.
  EXPECT_EQ(err, std::string(POLYLOOP_ASSET_DIR) + "/shaders/NoSuchShader.vert: shader file not found");
  auto a = Shader::find("Unlit", &err);
  ASSERT_TRUE(a) << err;
  // Compares pointers, so a second load that produced an equal but separate shader would fail.
  EXPECT_EQ(a, Shader::find("Unlit")) << "loaded once, then shared";
}

}  // namespace
}  // namespace pl
