/*
 * Exercises rendering without a display, first the off-screen GL context by itself and then a
 * whole engine run on top of it. The context tests clear the screen and read pixels back, while
 * the run tests build a scene in the fixture's engine, hand it to runHeadless with a few options
 * and check the result, the clock and the PNG. Both groups switch GL off through an environment
 * variable, which belongs to the process and so is unset straight after the call that should see
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

TEST(HeadlessGL, GivesACoreContextWithAnOffscreenScreen) {
  Engine engine;  // whose renderer draws through the context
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
  // The last column and row of a 40 by 30 image, so the clear must have covered the full size;
  // green 1.0 reads back as byte 255.
  EXPECT_EQ(img.at(39, 29), (Color32{0, 255, 0, 255}));

  // The first context is still held by ctx here, and creation must refuse with a message instead
  // of replacing it.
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

#include <filesystem>
#include <string>

#include <unistd.h>  // Required for: getpid

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/headless/HeadlessRun.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"

namespace pl {
namespace {

// Notes whether Space went down on frame 2.
class SpaceProbe : public Component {
  PL_COMPONENT(SpaceProbe)
 public:
  static void describe(Describe<SpaceProbe>&) {}
  // Points at a flag owned by the test; set it before the run, since update writes through it
  // without a null check.
  bool* saw = nullptr;

 protected:
  void update() override {
    // Both conditions must hold in the same update, so a key delivered a frame early or late
    // leaves the flag false.
    if (engine().input().keyDown(Key::Space) && engine().time().frame == 2) *saw = true;
  }
};

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Object* cam = engine.scene().createObject("Main Camera");
    cam->addComponent<Camera>()->backgroundColor = Color{0, 0, 1, 1};
    options.frames = 3;
    options.width = 32;
    options.height = 16;
    // One file per test and process: CTest runs the cases side by side.
    options.screenshot = (std::filesystem::temp_directory_path() /
                          ("polyloop_headless_" + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                             .string();
    // A file left by an earlier run must not satisfy the checks on whether this run wrote one.
    std::filesystem::remove(options.screenshot);
  }
  void TearDown() override { std::filesystem::remove(options.screenshot); }
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  HeadlessOptions options;
};

TEST_F(HeadlessRun, StepsFixedFramesAndWritesTheLastOneAsPng) {
  options.input = InputScript::parse(R"({"events": [{"frame": 2, "key": "Space"}]})", "test input");
  bool sawSpace = false;
  engine.scene().createObject("Probe")->addComponent<SpaceProbe>()->saw = &sawSpace;
  const HeadlessResult r = runHeadless(engine, options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.hadGL);
  EXPECT_EQ(engine.time().frame, 3u);
  EXPECT_FLOAT_EQ(engine.time().now(), 3 * options.dt);
  EXPECT_TRUE(sawSpace) << "scripted input arrives on its frame";
  Image img;
  std::string err;
  ASSERT_TRUE(readPng(options.screenshot, img, &err)) << err;
  EXPECT_EQ(img.width, 32);
  EXPECT_EQ(img.at(5, 5), (Color32{0, 0, 255, 255}));
}

TEST_F(HeadlessRun, WithoutGlLogicRunsAndTheScreenshotFailsClearly) {
  setenv("POLYLOOP_NO_GL", "1", 1);
  const HeadlessResult r = runHeadless(engine, options);
  unsetenv("POLYLOOP_NO_GL");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.hadGL);
  EXPECT_EQ(engine.time().frame, 3u) << "the frames still ran";
  // The screenshot error comes first, and the reason there was no context follows in brackets.
  EXPECT_EQ(r.error,
            "cannot write screenshot " + options.screenshot +
                ": no GL context: nothing was rendered (null device) (no headless GL: disabled by POLYLOOP_NO_GL)");
  EXPECT_FALSE(std::filesystem::exists(options.screenshot));
}

// A recorded run's frames last what they lasted then; frames past the recording last dt.
TEST_F(HeadlessRun, RecordedDurationsStepTheClockThenDtTakesOver) {
  // With no screenshot requested, a run without GL can still end ok; the test above shows a path
  // making it fail.
  options.screenshot.clear();
  options.input = InputScript::parse(R"({"events": [], "durations": [0.5, 0.016578026115894318]})", "recorded");
  setenv("POLYLOOP_NO_GL", "1", 1);
  const HeadlessResult r = runHeadless(engine, options);
  unsetenv("POLYLOOP_NO_GL");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(engine.time().frame, 3u);
  EXPECT_EQ(engine.time().dt, options.dt);
  // Three frames take two recorded durations and then one dt. The leading 0.0 makes the sum a
  // double while each duration is first rounded to float; the comparison is exact, so type and
  // order of addition matter.
  EXPECT_EQ(engine.time().clock, 0.0 + 0.5f + 0.016578026115894318f + options.dt)
      << "the same sums as the recorded run's";
}

}  // namespace
}  // namespace pl
