#pragma once
// Golden images: a render is compared with tests/data/golden/NAME.png, channel by channel. A pixel
// differs when one channel is off by more than `tolerance`; at most `maxDiffering` of the pixels may
// differ (software rasterisers round a few edge pixels differently). POLYLOOP_UPDATE_GOLDEN=1
// rewrites the files instead of comparing. On a mismatch the render is written beside the build's
// binaries as NAME.actual.png for a look.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Image.h"

namespace pl::test {

::testing::AssertionResult matchesGolden(const std::string& name, const Image& actual, int tolerance = 6,
                                         double maxDiffering = 0.005);

// An engine on the checkout's assets (made first, and current) and a headless context of the
// given size that its renderer draws through, for one test; fails the test when no context can be
// made, unless POLYLOOP_NO_GL is set on purpose (then the test is skipped). OpenGL 3.3 core, or
// OpenGL ES 3.0 when POLYLOOP_GL_API=es3. The engine lives as long as the fixture.
class GlFixture : public ::testing::Test {
 protected:
  GlFixture();
  void SetUp() override;
  void TearDown() override { context_.reset(); }
  virtual int width() const { return 64; }
  virtual int height() const { return 64; }
  Image screen();
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HeadlessGLContext> context_;
};

}  // namespace pl::test
