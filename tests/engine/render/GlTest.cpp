// GL-layer behaviour on a real (software) context: object lifetimes, read-back, shader errors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Golden.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

using test::GlFixture;

// Already in clip space, so an identity matrix draws it. It has one colour for each vertex.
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
  // The target is unbound before the blit, since a texture must not be read while it is being
  // drawn to.
  auto frame = [&] {
    Graphics::setRenderTarget(&rt);
    Graphics::clear(true, true, Color{0, 0, 0, 1});
    Graphics::drawMesh(mesh, *mat, Mat4(1.0f));
    Graphics::setRenderTarget(nullptr);
    Graphics::blit(rt, nullptr);
  };
  // The first frame creates and uploads what the later ones reuse, so the counts are taken after
  // it.
  frame();
  const auto created = gl::objectCounts().created;
  const auto uploads = Graphics::meshUploads();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(gl::objectCounts().created, created);
  EXPECT_EQ(Graphics::meshUploads(), uploads);
  mesh.positions[2].y = 0.5f;
  // The positions are a plain vector and writing to one tells nobody. This call is what makes the
  // next draw upload the mesh again.
  mesh.markChanged();
  frame();
  EXPECT_EQ(Graphics::meshUploads(), uploads + 1);
  EXPECT_EQ(gl::objectCounts().created, created) << "a changed mesh refills its buffers";
  EXPECT_EQ(gl::takeError(), "");
}

// llvmpipe rasterizes only what has been flushed; large frames are flushed as they are sent, and
// the layers drawn before and after a flush still meet in one depth buffer.
TEST_F(Gl, LargeFramesOnLlvmpipeAreFlushedAsTheyAreSent) {
  if (gl::rendererName().find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not llvmpipe";
  auto mat = std::make_shared<Material>(Shader::find("Unlit"));
  // 10000 thin triangles side by side at depth z, covering the target.
  auto layer = [](float z, Color32 c) {
    // Each strip is 2 / 10000 wide. The third corner at y = 3 lies above the target, so at its top
    // edge, y = 1, the triangle still spans half its strip; a corner at y = 1 would narrow to
    // nothing there.
    Mesh m;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
      const float x0 = -1.0f + 2.0f * float(i) / n, x1 = -1.0f + 2.0f * float(i + 1) / n;
      // Taken before the insert, so it is the index of this triangle's first vertex.
      const auto at = static_cast<std::uint32_t>(m.positions.size());
      m.positions.insert(m.positions.end(), {{x0, -1, z}, {x1, -1, z}, {x1, 3, z}});
      m.indices.insert(m.indices.end(), {at, at + 1, at + 2});
    }
    m.colors.assign(m.positions.size(), c);
    return m;
  };
  // With an identity matrix z goes straight to the depth test, where the smaller value is nearer:
  // -0.5 hides 0.5.
  const Mesh far = layer(0.5f, {255, 0, 0, 255}), near = layer(-0.5f, {0, 255, 0, 255});
  RenderTexture rt(16, 16, true);
  Graphics::setRenderTarget(&rt);
  Graphics::clear(true, true, Color{0, 0, 0, 1});
  // The counter runs on across tests, so only the difference counts.
  const std::uint64_t before = gl::drawFlushes();
  Graphics::drawMesh(far, *mat, Mat4(1.0f));
  Graphics::drawMesh(near, *mat, Mat4(1.0f));
  Graphics::drawMesh(far, *mat, Mat4(1.0f));
  Graphics::drawMesh(far, *mat, Mat4(1.0f));
  const std::uint64_t flushes = gl::drawFlushes() - before;
  // The sum passes 16384 in the second draw (20000) and 32768 in the fourth (40000), so far layers
  // are drawn on both sides of a flush.
  EXPECT_EQ(flushes, 2u) << "40000 triangles, a flush each 16384";
  Image img;
  img.width = img.height = 16;
  // The read writes through a bare pointer, so the 16 * 16 = 256 pixels must exist first. It also
  // has to come before the target is unbound, as it reads the bound one.
  img.pixels.resize(256);
  ASSERT_TRUE(gl::readPixels(0, 0, 16, 16, img.pixels.data()));
  Graphics::setRenderTarget(nullptr);
  EXPECT_EQ(img.pixels[8 * 16 + 8], (Color32{0, 255, 0, 255})) << "the near layer hides the far ones drawn after it";
  EXPECT_EQ(gl::takeError(), "");
}

TEST_F(Gl, TheContextIsTheRequestedApiWithItsShaderPrelude) {
  const char* api = std::getenv("POLYLOOP_GL_API");
  // The variable may be unset, so the pointer is tested before a string is made of it. Any value
  // but "es3" expects desktop GL.
  const bool es = api && std::string(api) == "es3";
  EXPECT_EQ(gl::profile(), es ? gl::Profile::ES3 : gl::Profile::DesktopCore) << Graphics::deviceName();
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // prelude begins with the version line. GLSL requires that line ahead of any other code.
  EXPECT_EQ(gl::shaderPrelude().rfind(es ? "#version 300 es\n" : "#version 330 core\n", 0), 0u);
}

TEST_F(Gl, RenderTextureReleaseAndRecreate) {
  RenderTexture rt(8, 4, false);
  EXPECT_TRUE(rt.create());
  const auto fbs = gl::objectCounts().framebuffers;
  rt.release();
  EXPECT_FALSE(rt.isCreated());
  // One framebuffer fewer shows that the GL object is really gone, not just marked as released.
  EXPECT_EQ(gl::objectCounts().framebuffers, fbs - 1);
  rt.setSize(16, 16);
  Graphics::setRenderTarget(&rt);  // created again on use, at the new size
  EXPECT_TRUE(rt.isCreated());
  Graphics::clear(true, false, Color{1, 0, 0, 1});
  Texture2D copy(16, 16);
  std::string err;
  ASSERT_TRUE(copy.readPixels(0, 0, 16, 16, 0, 0, &err)) << err;
  // Pixel (15, 15) lies outside the old 8x4 size, so its colour also proves that the new size was
  // used.
  EXPECT_EQ(copy.getPixel(15, 15), (Color32{255, 0, 0, 255}));
  Graphics::setRenderTarget(nullptr);
}

TEST_F(Gl, ReadPixelsCopiesARectangleIntoPlaceAndClips) {
  RenderTexture rt(8, 8, false);
  Graphics::setRenderTarget(&rt);
  Graphics::clear(true, false, Color{0, 0, 1, 1});
  // The second clear must keep to this viewport; if it covered the whole target, the blue expected
  // at (3, 3) would be yellow.
  Graphics::setViewport(FloatRect{4, 4, 4, 4});
  Graphics::clear(true, false, Color{1, 1, 0, 1});  // the top-right quarter only
  Texture2D t(6, 6, Color32{9, 9, 9, 9});
  // The copy has 6 - 3 = 3 columns and rows of room, so it takes source pixels 2 to 4. The 8 asked
  // for would also run past the source, which ends at 7.
  ASSERT_TRUE(t.readPixels(2, 2, 8, 8, 3, 3));  // clipped to the 3x3 that fits from (3, 3)
  EXPECT_EQ(t.getPixel(0, 0), (Color32{9, 9, 9, 9})) << "outside the copy";
  EXPECT_EQ(t.getPixel(3, 3), (Color32{0, 0, 255, 255}));    // from (2, 2)
  EXPECT_EQ(t.getPixel(5, 5), (Color32{255, 255, 0, 255}));  // from (4, 4)
  Graphics::setRenderTarget(nullptr);
}

TEST_F(Gl, ShaderBuildErrorsNameFileAndLine) {
  // Building the shader object succeeds even with bad code; the error appears when ensureProgram()
  // compiles it.
  auto sh = Shader::fromSource("Broken", "in vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
                               "out vec4 c;\nvoid main() {\n  c = undefinedThing;\n}\n");
  ASSERT_TRUE(sh);
  EXPECT_FALSE(sh->ensureProgram());
  EXPECT_NE(sh->error().find("Broken.frag:3"), std::string::npos) << sh->error();
  Material m(sh);
  EXPECT_FALSE(m.setPass()) << "a broken shader draws nothing and does not crash";
}

// The GL fixture is already a GoogleTest test class, so only the parameter interface is added.
// TestWithParam would bring in a second test base.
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

// The texture and mesh are made before any context exists and outlive two of them, so what they
// hold on the GPU has to be created on use and again after a loss.
TEST(GlContext, ObjectsSurviveALostContextByBeingRemade) {
  Engine engine;  // the renderer state these calls work on
  Texture2D tex(2, 2, Color32{10, 20, 30, 255});
  Mesh mesh = triangle();
  std::string err;
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  for (int round = 0; round < 2; ++round) {
    // The context ends with each round. The material is declared after it, so it is destroyed
    // while the context still exists.
    auto ctx = HeadlessGLContext::create(16, 16, &err);
    ASSERT_TRUE(ctx) << err;
    // In round 1 the handle from round 0 belongs to a context that is gone, so the texture must be
    // made again from what it keeps in memory.
    EXPECT_NE(tex.nativeTexture(), 0u) << "round " << round;
    Material m(Shader::find("Unlit"));
    Graphics::drawMesh(mesh, m, Mat4(1.0f));
    EXPECT_EQ(gl::takeError(), "");
  }
  // Both contexts have left their scope by now, so none may still be reported.
  EXPECT_FALSE(Graphics::hasGL());
}

}  // namespace
}  // namespace pl
