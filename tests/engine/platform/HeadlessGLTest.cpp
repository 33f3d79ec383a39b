#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

TEST(HeadlessGL, GivesACoreContextWithAnOffscreenScreen) {
  std::string err;
  auto ctx = HeadlessGLContext::create(40, 30, &err);
  ASSERT_TRUE(ctx) << err;
  EXPECT_TRUE(Graphics::hasGL());
  EXPECT_NE(ctx->description().find("EGL"), std::string::npos) << ctx->description();
  EXPECT_EQ(Graphics::screenWidth(), 40);
  Graphics::clear(true, true, Color{0, 1, 0, 1});
  Image img;
  ASSERT_TRUE(Graphics::readScreen(img, &err)) << err;
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 30);
  EXPECT_EQ(img.at(39, 29), (Color32{0, 255, 0, 255}));

  auto second = HeadlessGLContext::create(8, 8, &err);
  EXPECT_FALSE(second);
  EXPECT_EQ(err, "no headless GL: a GL context is already attached");

  ctx->resize(64, 16);
  ASSERT_TRUE(Graphics::readScreen(img, &err));
  EXPECT_EQ(img.width, 64) << "the off-screen screen follows the new size";
  ctx.reset();
  EXPECT_FALSE(Graphics::hasGL()) << "back on the null device";
}

TEST(HeadlessGL, CanBeTurnedOffForLogicOnlyRuns) {
  setenv("POLYLOOP_NO_GL", "1", 1);
  std::string err;
  auto ctx = HeadlessGLContext::create(8, 8, &err);
  unsetenv("POLYLOOP_NO_GL");
  EXPECT_FALSE(ctx);
  EXPECT_EQ(err, "no headless GL: disabled by POLYLOOP_NO_GL");
  EXPECT_FALSE(Graphics::saveScreenshot("/tmp/x.png", &err));
}

}  // namespace
}  // namespace pl
