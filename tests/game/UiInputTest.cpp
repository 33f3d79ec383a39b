// The start input and the interface: a click or touch on a UI element does not start a run, and
// the panels bound to the run show and hide with it.
#include "ArenaFixture.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

struct UiInput : ArenaFixture {
  // Runs before a test body loads a level, so the interface is laid out for this size and pixel
  // positions such as openGround fit it.
  UiInput() { pl::Graphics::setScreenSize(1280, 720); }

  // The centre of a UI element on the screen, in pixels.
  pl::Vec2 centreOf(const std::string& path) {
    // Reads the rectangle as it is now, so call it after the step that lays the interface out.
    const auto r = engine.scene().find(path)->getComponent<pl::RectTransform>()->screenRect();
    return {r->x + r->width / 2, r->y + r->height / 2};
  }
  pl::Vec2 squareButton() { return centreOf("Level/UI/LevelChoice/SquareButton"); }
  const pl::Vec2 openGround{640, 400};
};

// One press and whether it should start the run. In the table the answer depends on overUi alone;
// a mouse click on a phone has a test of its own below.
struct Device {
  bool mobile;
  bool byTouch;
  bool overUi;
  bool starts;
};

struct StartInput : UiInput, ::testing::WithParamInterface<Device> {};

TEST_P(StartInput, IgnoresPressesOnTheInterface) {
  const Device d = GetParam();
  game::PlayerController* p = waitingPlayer();
  engine.app().isMobile = d.mobile;
  step(1);  // phones lay the buttons out otherwise
  // Taken after the step above, because switching to a phone moves the button.
  const pl::Vec2 at = d.overUi ? squareButton() : openGround;
  if (d.byTouch) touch(at);
  else click(at);
  EXPECT_EQ(p->isMoving, d.starts);
}

// A desktop touch screen starts a run with a tap as a click would.
INSTANTIATE_TEST_SUITE_P(Table, StartInput,
                         ::testing::Values(Device{false, false, true, false}, Device{false, false, false, true},
                                           Device{false, true, true, false}, Device{false, true, false, true},
                                           Device{true, true, true, false}, Device{true, true, false, true}));

TEST_F(UiInput, ATapTurnsThePlayerOnPhonesAndDesktops) {
  for (const bool mobile : {true, false}) {
    game::PlayerController* p = waitingPlayer();
    engine.app().isMobile = mobile;
    touch(openGround);
    ASSERT_TRUE(p->isMoving) << mobile;
    // The start may itself begin a turn. It has to be over, or the second tap would prove nothing.
    step(20);  // past the first turn's frames, if any
    ASSERT_FALSE(p->isTurning) << mobile;
    touch(openGround, 1);
    EXPECT_TRUE(p->isTurning) << mobile;
  }
}

// The order matters: both presses on the phone must leave the player waiting, or the last check
// would pass on a run that had already begun. Space starts it only once isMobile is off.
TEST_F(UiInput, AClickOnThePhoneDoesNotStartAndSpaceAlwaysDoes) {
  game::PlayerController* p = waitingPlayer();
  engine.app().isMobile = true;
  click(openGround);
  EXPECT_FALSE(p->isMoving) << "a phone starts on touches only";
  pressKey(pl::Key::Space);
  EXPECT_FALSE(p->isMoving) << "nor does Space on a phone";
  engine.app().isMobile = false;
  pressKey(pl::Key::Space);
  EXPECT_TRUE(p->isMoving);
}

TEST_F(UiInput, DuringARunAClickTurnsEvenOverTheInterface) {
  game::PlayerController* p = waitingPlayer();
  pressKey(pl::Key::Space);
  ASSERT_TRUE(p->isMoving);
  // Shows that the panel would still take the click. Without this the test could pass merely
  // because the panel had gone.
  ASSERT_TRUE(state().chooseLevelButtons->canvasGroup->blocksPointer) << "the panel still fades out";
  click(squareButton());
  EXPECT_TRUE(p->isTurning);
}

TEST_F(UiInput, PanelsFollowTheRun) {
  game::PlayerController* p = waitingPlayer();
  auto& choice = *state().chooseLevelButtons;
  auto& hint = *engine.scene().find("Level/UI/RunHint")->getComponent<game::UIShowHide>();
  EXPECT_TRUE(choice.IsShown()) << "the level-choice panel starts shown";
  EXPECT_EQ(choice.canvasGroup->alpha, 1.0f);
  EXPECT_TRUE(hint.IsShown()) << "the hint shows once a player is spawned";
  EXPECT_NEAR(hint.canvasGroup->alpha, 1.0f, 1e-6f);

  pressKey(pl::Key::Space);
  EXPECT_FALSE(choice.IsShown());
  EXPECT_FALSE(hint.IsShown());
  // 30 frames are half a second, by which time both fades must have ended at exactly zero.
  step(30);
  EXPECT_EQ(choice.canvasGroup->alpha, 0.0f);
  EXPECT_FALSE(choice.canvasGroup->blocksPointer) << "a hidden panel lets the pointer through";
  EXPECT_EQ(hint.canvasGroup->alpha, 0.0f);
  EXPECT_TRUE(p->isMoving);
}

TEST_F(UiInput, TheScoreTabSlidesInWithTheFirstPointAndOutAtTheEnd) {
  waitingPlayer();
  pl::RectTransform& tab = *score().scoreTopTab;
  EXPECT_EQ(tab.anchoredPosition, pl::Vec2(0, 100));
  pressKey(pl::Key::Space);
  score().AddPoints(1);
  // Half a second at 100 units per second brings the tab from 100 to 50. The tolerance of 2 is a
  // little more than one frame's travel of 1.67.
  step(30);
  EXPECT_NEAR(tab.anchoredPosition.y, 50.0f, 2.0f) << "100 UI units per second";
  // 61 frames in all, just over the full second the slide takes, so the tab must have stopped
  // exactly at 0 and not run past it.
  step(31);
  EXPECT_EQ(tab.anchoredPosition, pl::Vec2(0, 0));
  EXPECT_EQ(score().scoreTopTabText->text, "1");
}

}  // namespace
