/*
 * Compares a rendered image with a stored PNG and gives each test an engine and an offscreen GL
 * context to render with. The fixture's constructor makes the engine current, then SetUp creates
 * the context at the size the fixture asks for. A test draws, reads the result back with screen()
 * and passes that image to matchesGolden.
 */
#include "Golden.h"

#include <cstdlib>
#include <filesystem>

#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"

namespace pl::test {

::testing::AssertionResult matchesGolden(const std::string& name, const Image& actual, int tolerance,
                                         double maxDiffering) {
  const std::string path = std::string(POLYLOOP_TEST_DATA_DIR) + "/golden/" + name + ".png";
  std::string err;
  // Only the exact value "1" rewrites; unset or anything else compares.
  if (const char* up = std::getenv("POLYLOOP_UPDATE_GOLDEN"); up && std::string(up) == "1") {
    if (!writePng(path, actual, &err)) return ::testing::AssertionFailure() << err;
    return ::testing::AssertionSuccess() << "rewrote " << path;
  }
  Image golden;
  if (!readPng(path, golden, &err))
    return ::testing::AssertionFailure() << err << " (run with POLYLOOP_UPDATE_GOLDEN=1 to create it)";
  // The loop below indexes both images with one counter, so their sizes must agree first.
  if (golden.width != actual.width || golden.height != actual.height)
    return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                         << " but the golden image is " << golden.width << "x" << golden.height;
  std::size_t differing = 0;
  int worst = 0;
  for (std::size_t i = 0; i < golden.pixels.size(); ++i) {
    const Color32 a = actual.pixels[i], g = golden.pixels[i];
    // The widest channel gap decides: gaps of 2, 7, 0 and 0 give 7, which counts as differing at
    // tolerance 6.
    const int d = std::max({std::abs(a.r - g.r), std::abs(a.g - g.g), std::abs(a.b - g.b), std::abs(a.a - g.a)});
    worst = std::max(worst, d);
    if (d > tolerance) ++differing;
  }
  // The cast rounds down: 64 x 64 pixels at 0.005 is 20.48, so 20 may differ and 21 fail.
  const auto allowed = static_cast<std::size_t>(maxDiffering * static_cast<double>(golden.pixels.size()));
  if (differing > allowed) {
    const std::string out = std::string(POLYLOOP_BIN_DIR) + "/" + name + ".actual.png";
    writePng(out, actual, nullptr);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than " << tolerance
                                         << " (allowed " << allowed << ", worst " << worst << "); render in " << out;
  }
  return ::testing::AssertionSuccess();
}

GlFixture::GlFixture() : engine_(std::make_unique<Engine>(EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt})) {
  engine_->makeCurrent();
}

void GlFixture::SetUp() {
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  std::string err;
  // POLYLOOP_GL_API=es3 runs the same cases on OpenGL ES 3.0, the web build's API.
  const char* api = std::getenv("POLYLOOP_GL_API");
  const bool es = api && std::string(api) == "es3";
  // width() and height() are virtual, so they are called here and not in the constructor, where a
  // derived fixture's overrides would not yet apply.
  context_ = HeadlessGLContext::create(width(), height(), &err,
                                       es ? HeadlessGLContext::Api::ES3 : HeadlessGLContext::Api::DesktopCore);
  if (!context_) {
    if (std::getenv("POLYLOOP_NO_GL")) GTEST_SKIP() << err;
    FAIL() << err;
  }
}

Image GlFixture::screen() {
  Image img;
  std::string err;
  // A failed read is recorded without stopping the test, since a fatal assertion cannot be used in
  // a function that returns a value.
  EXPECT_TRUE(Graphics::readScreen(img, &err)) << err;
  return img;
}

}  // namespace pl::test
