// GL-layer behaviour on a real (software) context: object lifetimes, read-back, shader errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Golden.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

using test::GlFixture;

Mesh triangle() {
  Mesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  m.colors.assign(3, Color32{0, 255, 0, 255});
  m.indices = {0, 1, 2};
  return m;
}

class Gl : public GlFixture {};

TEST_F(Gl, SteadyFramesCreateNoGpuObjectsAndUploadOnlyOnChange) {
  auto mat = std::make_shared<Material>(Shader::find("Unlit"));
  Mesh mesh = triangle();
  RenderTexture rt(32, 32, true);
  auto frame = [&] {
    Graphics::setRenderTarget(&rt);
    Graphics::clear(true, true, Color{0, 0, 0, 1});
    Graphics::drawMesh(mesh, *mat, Mat4(1.0f));
    Graphics::setRenderTarget(nullptr);
    Graphics::blit(rt, nullptr);
  };
  frame();
  const auto created = gl::objectCounts().created;
  const auto uploads = Graphics::meshUploads();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(gl::objectCounts().created, created);
  EXPECT_EQ(Graphics::meshUploads(), uploads);
  mesh.positions[2].y = 0.5f;
  mesh.markChanged();
  frame();
  EXPECT_EQ(Graphics::meshUploads(), uploads + 1);
  EXPECT_EQ(gl::objectCounts().created, created) << "a changed mesh refills its buffers";
  EXPECT_EQ(gl::takeError(), "");
}

TEST_F(Gl, TheContextIsTheRequestedApiWithItsShaderPrelude) {
  const char* api = std::getenv("POLYLOOP_GL_API");
  const bool es = api && std::string(api) == "es3";
  EXPECT_EQ(gl::profile(), es ? gl::Profile::ES3 : gl::Profile::DesktopCore) << Graphics::deviceName();
  EXPECT_EQ(gl::shaderPrelude().rfind(es ? "#version 300 es\n" : "#version 330 core\n", 0), 0u);
}

TEST_F(Gl, RenderTextureReleaseAndRecreate) {
  RenderTexture rt(8, 4, false);
  EXPECT_TRUE(rt.create());
  const auto fbs = gl::objectCounts().framebuffers;
  rt.release();
  EXPECT_FALSE(rt.isCreated());
  EXPECT_EQ(gl::objectCounts().framebuffers, fbs - 1);
  rt.setSize(16, 16);
  Graphics::setRenderTarget(&rt);  // created again on use, at the new size
  EXPECT_TRUE(rt.isCreated());
  Graphics::clear(true, false, Color{1, 0, 0, 1});
  Texture2D copy(16, 16);
  std::string err;
  ASSERT_TRUE(copy.readPixels(0, 0, 16, 16, 0, 0, &err)) << err;
  EXPECT_EQ(copy.getPixel(15, 15), (Color32{255, 0, 0, 255}));
  Graphics::setRenderTarget(nullptr);
}

TEST_F(Gl, ReadPixelsCopiesARectangleIntoPlaceAndClips) {
  RenderTexture rt(8, 8, false);
  Graphics::setRenderTarget(&rt);
  Graphics::clear(true, false, Color{0, 0, 1, 1});
  Graphics::setViewport(FloatRect{4, 4, 4, 4});
  Graphics::clear(true, false, Color{1, 1, 0, 1});  // the top-right quarter only
  Texture2D t(6, 6, Color32{9, 9, 9, 9});
  ASSERT_TRUE(t.readPixels(2, 2, 8, 8, 3, 3));  // clipped to the 3x3 that fits from (3, 3)
  EXPECT_EQ(t.getPixel(0, 0), (Color32{9, 9, 9, 9})) << "outside the copy";
  EXPECT_EQ(t.getPixel(3, 3), (Color32{0, 0, 255, 255}));    // from (2, 2)
  EXPECT_EQ(t.getPixel(5, 5), (Color32{255, 255, 0, 255}));  // from (4, 4)
  Graphics::setRenderTarget(nullptr);
}

TEST_F(Gl, ShaderBuildErrorsNameFileAndLine) {
  auto sh = Shader::fromSource("Broken", "in vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
                               "out vec4 c;\nvoid main() {\n  c = undefinedThing;\n}\n");
  ASSERT_TRUE(sh);
  EXPECT_FALSE(sh->ensureProgram());
  EXPECT_NE(sh->error().find("Broken.frag:3"), std::string::npos) << sh->error();
  Material m(sh);
  EXPECT_FALSE(m.setPass()) << "a broken shader draws nothing and does not crash";
}

class StockShaders : public GlFixture, public ::testing::WithParamInterface<const char*> {};
TEST_P(StockShaders, BuildOnThisContext) {
  std::string err;
  auto sh = Shader::find(GetParam(), &err);
  ASSERT_TRUE(sh) << err;
  EXPECT_TRUE(sh->ensureProgram()) << sh->error();
}
INSTANTIATE_TEST_SUITE_P(Gl, StockShaders,
                         ::testing::Values("Unlit", "Transparent", "VertexLit", "Terrain", "Blit", "GlowBright",
                                           "GlowBlur", "GlowCombine", "Warp", "Kaleidoscope"));

TEST(GlContext, ObjectsSurviveALostContextByBeingRemade) {
  Engine engine;  // the renderer state these calls work on
  Texture2D tex(2, 2, Color32{10, 20, 30, 255});
  Mesh mesh = triangle();
  std::string err;
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  for (int round = 0; round < 2; ++round) {
    auto ctx = HeadlessGLContext::create(16, 16, &err);
    ASSERT_TRUE(ctx) << err;
    EXPECT_NE(tex.nativeTexture(), 0u) << "round " << round;
    Material m(Shader::find("Unlit"));
    Graphics::drawMesh(mesh, m, Mat4(1.0f));
    EXPECT_EQ(gl::takeError(), "");
  }
  EXPECT_FALSE(Graphics::hasGL());
}

}  // namespace
}  // namespace pl
