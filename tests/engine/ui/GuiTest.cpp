// The immediate-mode GUI, headless: presses are reported in the frame of the click.
#include "UiFixture.h"
#include "engine/ui/Gui.h"

using namespace pltest;
using pl::Vec2;

namespace {

// A debug overlay with one label and one button 100 x 20 at (10, 10) from the top-left corner.
class Overlay : public pl::Component, public pl::GuiHandler {
  PL_COMPONENT(Overlay)
 public:
  static void describe(pl::Describe<Overlay>&) {}
  std::vector<std::uint64_t> presses;
  int calls = 0;
  void onGUI() override {
    ++calls;
    pl::Gui::label({10, 40, 300, 20}, "Frame " + std::to_string(engine().time().frame));
    if (pl::Gui::button({10, 10, 100, 20}, "Press")) presses.push_back(engine().time().frame);
  }
};

struct GuiHost : UiHost {
  Overlay* overlay = nullptr;
  void SetUp() override {
    UiHost::SetUp();
    overlay = engine.scene().createObject("Overlay")->addComponent<Overlay>();
  }
};

// On the 800 x 600 screen the button covers x 10..110 and, from the bottom, y 570..590.
TEST_F(GuiHost, AButtonPressIsReportedInTheFrameOfTheClick) {
  step();
  queue(pl::InputEvent::Type::MouseDown, {50, 580});
  step();
  EXPECT_EQ(overlay->presses, (std::vector<std::uint64_t>{engine.time().frame}));
  step();  // still held: no new press
  queue(pl::InputEvent::Type::MouseUp, {50, 580});
  step();
  EXPECT_EQ(overlay->presses.size(), 1u);

  // A touch that begins on the button presses it too.
  queue(pl::InputEvent::Type::TouchBegan, {100, 571}, 1);
  step();
  EXPECT_EQ(overlay->presses.size(), 2u);
  EXPECT_EQ(overlay->presses.back(), engine.time().frame);
}

struct GuiMiss {
  const char* name;
  Vec2 at;
};

TEST_F(GuiHost, RectanglesCountFromTheTopLeftCorner) {
  const GuiMiss misses[] = {
      {"the same rectangle measured from the bottom", {50, 20}},
      {"just below the button", {50, 569}},
      {"just right of it", {110, 580}},
  };
  for (const GuiMiss& m : misses) {
    queue(pl::InputEvent::Type::MouseDown, m.at);
    step();
    queue(pl::InputEvent::Type::MouseUp, m.at);
    step();
    EXPECT_TRUE(overlay->presses.empty()) << m.name;
  }
  EXPECT_EQ(overlay->calls, 6) << "onGUI runs once per frame";
}

TEST_F(GuiHost, OnlyEnabledHandlersRunAndCallsOutsideTheGuiFrameDoNothing) {
  overlay->setEnabled(false);
  step();
  EXPECT_EQ(overlay->calls, 0);
  overlay->setEnabled(true);
  step();
  EXPECT_EQ(overlay->calls, 1);
  queue(pl::InputEvent::Type::MouseDown, {50, 580});
  step();
  EXPECT_FALSE(pl::Gui::button({10, 10, 100, 20}, "Press")) << "outside onGUI";
}

TEST_F(GuiHost, LastFramesButtonsCountAsUiForThePointerTest) {
  queue(pl::InputEvent::Type::MouseMove, {50, 580});
  step();
  EXPECT_TRUE(pl::isPointerOverUI(engine));
  EXPECT_FALSE(pl::isPointOverUI(engine, {50, 20}));
  overlay->setEnabled(false);
  step();
  EXPECT_FALSE(pl::isPointerOverUI(engine)) << "the button was not drawn last frame";
}

// A developer overlay outside the scene: drawn in the same GUI frame, after the scene's handlers,
// with the same presses, by its own engine only, until it is removed.
TEST_F(GuiHost, OverlaysOutsideTheSceneRunAfterItsHandlersUntilRemoved) {
  struct Outside : pl::GuiHandler {
    const Overlay* scene = nullptr;
    std::vector<int> sceneCallsSeen;
    int presses = 0;
    void onGUI() override {
      sceneCallsSeen.push_back(scene->calls);
      if (pl::Gui::button({10, 10, 100, 20}, "Press")) ++presses;
    }
  } outside;
  outside.scene = overlay;
  pl::Gui::addOverlay(engine, outside);
  pl::Engine other{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  pl::Gui::runFrame(other);
  EXPECT_TRUE(outside.sceneCallsSeen.empty()) << "another engine's GUI frame";
  step();
  queue(pl::InputEvent::Type::MouseDown, {50, 580});
  step();
  EXPECT_EQ(outside.sceneCallsSeen, (std::vector<int>{1, 2})) << "after the scene's handler, each frame";
  EXPECT_EQ(outside.presses, 1);
  pl::Gui::removeOverlay(engine, outside);
  step();
  EXPECT_EQ(outside.sceneCallsSeen.size(), 2u);
}

}  // namespace
