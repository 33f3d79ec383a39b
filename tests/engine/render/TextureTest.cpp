/*
 * Checks textures and render targets without a GL context. Pixel storage, sizes and the current
 * render target keep working on the CPU side, while creating, reading back or saving reports
 * failure and, where an error string is passed, the reason.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

namespace pl {
namespace {

TEST(Texture2D, PixelsAreCpuSideAndClampedOnRead) {
  Texture2D t(3, 2, Color32{1, 2, 3, 4});
  EXPECT_EQ(t.pixels().size(), 6u);
  t.setPixel(2, 1, Color32{9, 9, 9, 9});
  t.setPixel(3, 0, Color32{7, 7, 7, 7});  // outside: ignored
  EXPECT_EQ(t.getPixel(2, 1), (Color32{9, 9, 9, 9}));
  // In a 3 x 2 texture the read at (5, 5) clamps to (2, 1), the pixel set above. Writes differ:
  // outside the texture they change nothing.
  EXPECT_EQ(t.getPixel(5, 5), (Color32{9, 9, 9, 9})) << "reads clamp to the nearest edge pixel";
  EXPECT_EQ(t.getPixel(-1, 0), (Color32{1, 2, 3, 4}));
  t.resize(1, 1);
  EXPECT_EQ(t.width(), 1);
  EXPECT_EQ(t.pixels().size(), 1u);
}

TEST(NullDevice, DrawingIsSkippedAndReadBackSaysWhy) {
  Engine engine;  // the renderer state these calls work on
  ASSERT_FALSE(Graphics::hasGL());
  EXPECT_EQ(Graphics::deviceName(), "null device");
  Texture2D t(4, 4);
  std::string err;
  EXPECT_FALSE(t.readPixels(0, 0, 4, 4, 0, 0, &err));
  EXPECT_EQ(err, "cannot read pixels: no GL context (null device)");
  EXPECT_EQ(t.nativeTexture(), 0u);

  RenderTexture rt(8, 8, false);
  EXPECT_FALSE(rt.create());
  EXPECT_FALSE(rt.isCreated());
  Graphics::setRenderTarget(&rt);  // bookkeeping still works headless
  EXPECT_EQ(Graphics::targetWidth(), 8);
  Graphics::setRenderTarget(nullptr);

  EXPECT_FALSE(Graphics::saveScreenshot("/tmp/never.png", &err));
  EXPECT_EQ(err, "cannot write screenshot /tmp/never.png: no GL context: nothing was rendered (null device)");
}

TEST(RenderTexture, ResizingChangesSizeAndForgetsTheTargetWhenDestroyed) {
  Engine engine;  // the renderer state these calls work on
  auto rt = std::make_unique<RenderTexture>(16, 8, true);
  EXPECT_TRUE(rt->hasDepth());
  rt->setSize(0, -3);
  EXPECT_EQ(rt->width(), 1) << "sizes are at least one pixel";
  rt->setSize(32, 32);
  EXPECT_EQ(rt->height(), 32);
  // The target is made current before it is destroyed, so its destruction has to clear the
  // renderer's pointer to it.
  Graphics::setRenderTarget(rt.get());
  rt.reset();
  EXPECT_EQ(Graphics::renderTarget(), nullptr) << "a destroyed target never dangles";
}

}  // namespace
}  // namespace pl
