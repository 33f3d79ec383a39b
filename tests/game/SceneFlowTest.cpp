// The scene flow of the build list: splash, continue screen, first level; scene loaders and the
// level-choice buttons.
#include <string>

#include "FlowFixture.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Widgets.h"
#include "run/GameStateManager.h"
#include "ui/SceneFlow.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

// Walks the game through scene changes and checks which scene is loaded, and when. The tests load
// a scene by name, step the engine frame by frame, feed it key presses, clicks or taps, and then
// read the scene name, the clock and the pending routines. The fixture's lookups go to the engine
// anew on each call, because a scene change replaces the objects they return. Components of a
// fresh scene are ready only after a further step, so the tests step once or more after a load
// before using them.
struct Flow : FlowFixture {
  // The frame counter of the engine; creation steps of a freshly loaded scene run in the next one.
  std::uint64_t frame() const { return engine->time().frame; }
  // Does nothing when the counter already stands at or past `n`, so targets must be given in
  // rising order.
  void stepToFrame(std::uint64_t n) {
    while (frame() < n) step();
  }
  game::UIShowHide& continuePanel() const { return *find("Canvas/Panel")->getComponent<game::UIShowHide>(); }
  game::ClickOrSpaceToContinue& continuer() const { return *first<game::ClickOrSpaceToContinue>(); }
  // Counts the routines a component has pending, which shows a wait or a delayed load before the
  // scene changes.
  std::size_t routinesOf(const pl::Component& c) const { return engine->routines().countFor(&c); }
};

// [SECTION] The whole chain, as the game starts

enum class Press { Space, Click, Tap };

struct Continue {
  const char* name;
  bool mobile;
  Press press;
  // Object names below Canvas/Panel/Prompt; the two swap places between the desktop and the phone
  // cases.
  const char* shownPrompt;
  const char* hiddenPrompt;
};

struct FromTheSplash : Flow, ::testing::WithParamInterface<Continue> {};

TEST_P(FromTheSplash, TheGameGoesThroughTheContinueScreenToTheFirstLevel) {
  const Continue& c = GetParam();
  // Set before the load, since the continue screen chooses its prompt by platform.
  engine->app().isMobile = c.mobile;
  // Stops the test here if the list is too short, as the lines below index entries 0 to 2.
  ASSERT_GE(engine->buildList().size(), 3u);
  EXPECT_EQ(engine->buildList()[0], "SplashScene");
  EXPECT_EQ(engine->buildList()[1], "ContinueScene");
  EXPECT_EQ(engine->buildList()[2], "SquareScene");
  load(engine->buildList().front());
  step();
  EXPECT_EQ(engine->app().targetFrameRate, 120);

  ASSERT_TRUE(stepUntil([&] { return engine->sceneName() == "ContinueScene"; }, 600));
  const double continueFrom = engine->time().clock;
  EXPECT_NEAR(continueFrom, 3.0, 3 * dt) << "the splash animation's length";
  step();
  EXPECT_TRUE(continuePanel().IsShown());
  pl::Object* shown = find(std::string("Canvas/Panel/Prompt/") + c.shownPrompt);
  pl::Object* hidden = find(std::string("Canvas/Panel/Prompt/") + c.hiddenPrompt);
  EXPECT_TRUE(shown->activeInHierarchy());
  // Tests the prompt's own switch: activeInHierarchy() would also be false if merely a parent were
  // off.
  EXPECT_FALSE(hidden->activeSelf()) << "the other platform's prompt";
  EXPECT_EQ(shown->getComponent<pl::Label>()->text, c.mobile ? "Tap to continue" : "Click or press Space to continue");

  // Passes the five seconds in which the continue screen ignores input; the extra 0.1 s covers its
  // creation one frame after continueFrom.
  stepUntil([&] { return engine->time().clock - continueFrom >= 5.1; });
  const pl::Vec2 middle{640, 360};
  if (c.press == Press::Space) pressKey(pl::Key::Space);
  else if (c.press == Press::Click) click(middle);
  else tap(middle);
  EXPECT_FALSE(continuePanel().IsShown());
  const double pressedAt = engine->time().clock;
  ASSERT_TRUE(stepUntil([&] { return engine->sceneName() == "SquareScene"; }, 120));
  EXPECT_NEAR(engine->time().clock - pressedAt, 1.0, 1.5 * dt);
  step(2);
  EXPECT_NE(first<game::GameStateManager>(), nullptr);
}

// The name becomes part of the GoogleTest case name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Table, FromTheSplash,
                         ::testing::Values(Continue{"Space", false, Press::Space, "Text", "PhoneText"},
                                           Continue{"Click", false, Press::Click, "Text", "PhoneText"},
                                           Continue{"PhoneTap", true, Press::Tap, "PhoneText", "Text"}),
                         [](const ::testing::TestParamInfo<Continue>& i) { return std::string(i.param.name); });

// [SECTION] Splash

TEST_F(Flow, TheSplashTriggerFiresOnceAndTheAnimationRunsOn) {
  load("SplashScene");
  pl::Object* splash = find("Canvas/Splash");
  auto* animator = splash->getComponent<pl::Animator>();
  auto* loader = splash->getComponent<game::SplashScreenLoadScene>();
  step();
  EXPECT_TRUE(loader->setTrigger);
  EXPECT_EQ(animator->currentClip, "DoSplash");
  step(60);
  // Fired again on a later frame, the clip would have started over.
  EXPECT_NEAR(animator->time, 60 * dt, 1e-4f);
  EXPECT_GT(splash->getComponent<pl::CanvasGroup>()->alpha, 0.9f) << "faded in";
}

TEST_F(Flow, TheSplashWaitsForTheNextSceneForAsLongAsItCannotBeLoaded) {
  // With the splash as the only entry there is no next scene to load, so the loader's routine has
  // to keep waiting.
  engine->setBuildList({"SplashScene"});
  load("SplashScene");
  auto* loader = first<game::SplashScreenLoadScene>();
  stepUntil([&] { return routinesOf(*loader) == 1; }, 400);
  ASSERT_EQ(routinesOf(*loader), 1u) << "the animation's end asked for the next scene";
  step(120);
  EXPECT_EQ(engine->sceneName(), "SplashScene");
  EXPECT_EQ(routinesOf(*loader), 1u) << "still waiting";
  // The routine that is still waiting finds the new entry in the very next step; nothing asks for
  // the load again.
  engine->setBuildList({"SplashScene", "ContinueScene"});
  step();
  EXPECT_EQ(engine->sceneName(), "ContinueScene");
}

// [SECTION] Continue screen timing

struct ContinueTiming : Flow {
  // Frames of 1/32 s: 4.9 s falls between frames and 5 s on one.
  ContinueTiming() { dt = 1.0f / 32.0f; }
  // A press seen in the frame `seconds` after the creation frame.
  void pressAt(double seconds, Press how) {
    // Adding 0.5 rounds to the nearest frame: 4.9 s gives 156.8, so 157. The press is then seen in
    // frame 158, which is 157 frames or 4.90625 s after frame 1.
    stepToFrame(static_cast<std::uint64_t>(seconds * 32.0 + 0.5));  // the creation frame is frame 1
    if (how == Press::Space) pressKey(pl::Key::Space);
    else click({640, 360});
  }
};

TEST_F(ContinueTiming, InputIsIgnoredForFiveSecondsThenEachPressHidesAndLoadsOneSecondLater) {
  for (Press how : {Press::Click, Press::Space}) {
    // Starts afresh for the second kind of press, since pressAt counts in absolute frames from a
    // creation in frame 1.
    start();
    load("ContinueScene");
    step();
    // Confirms the base of pressAt's arithmetic; the exact comparison holds because 1/32 has an
    // exact binary form.
    ASSERT_EQ(continuer().startTime, dt);
    pressAt(4.9, how);  // 4.90625 s
    EXPECT_TRUE(continuePanel().IsShown());
    EXPECT_EQ(routinesOf(continuer()), 0u);
    pressAt(5.0, how);
    EXPECT_FALSE(continuePanel().IsShown());
    EXPECT_EQ(routinesOf(continuer()), 1u);
    const std::uint64_t firstPress = frame();
    continuePanel().Show();  // so that the second press is seen hiding it again
    pressAt(5.5, how);
    EXPECT_FALSE(continuePanel().IsShown()) << "hidden again";
    EXPECT_EQ(routinesOf(continuer()), 2u) << "a second delayed load";
    // The first press is seen in frame 161, so its load is due 32 frames later, in 193; frame 192
    // must still show the old scene. The second press, in frame 177, would load only in 209, so a
    // load in 193 can only come from the first.
    stepToFrame(firstPress + 31);
    EXPECT_EQ(engine->sceneName(), "ContinueScene");
    step();
    EXPECT_EQ(engine->sceneName(), "SquareScene") << "one second after the first press";
  }
}

// [SECTION] Scene loaders

TEST_F(Flow, ASceneLoaderLoadsOnceTheDelayAfterItsFirstCall) {
  // Makes the loader's half second exactly 16 frames.
  dt = 1.0f / 32.0f;
  load("SquareScene");
  step(2);
  auto* loader = find("Level/Loaders/Triangle")->getComponent<game::SceneLoader>();
  ASSERT_EQ(loader->loadDelay, 0.5f);
  loader->LoadScene();
  const std::uint64_t called = frame();
  // Puts the second call halfway through the delay. Had it restarted the wait, the load would come
  // 24 frames after the first call instead of 16.
  step(8);
  loader->LoadScene();
  EXPECT_TRUE(loader->isloading);
  EXPECT_EQ(routinesOf(*loader), 1u) << "the second call is ignored";
  stepToFrame(called + 15);
  EXPECT_EQ(engine->sceneName(), "SquareScene");
  step();
  EXPECT_EQ(engine->sceneName(), "TriangleScene");
}

struct LevelButton {
  // The object's name below Level/UI/LevelChoice, where the test clicks its centre.
  const char* button;
  const char* scene;
};

struct LevelChoice : Flow, ::testing::WithParamInterface<LevelButton> {};

TEST_P(LevelChoice, EachButtonLoadsItsLevel) {
  load("SquareScene");
  step(3);
  // The Ref turns null once the old scene's manager is destroyed, where a plain pointer would
  // dangle. SquareButton needs this, as the scene name is the same before and after.
  const pl::Ref<game::GameStateManager> before = first<game::GameStateManager>();
  click(centreOf(std::string("Level/UI/LevelChoice/") + GetParam().button));
  // The square's own button loads the square again: a new scene all the same.
  EXPECT_TRUE(stepUntil([&] { return !before && engine->sceneName() == GetParam().scene; }, 60));
}

// Without a name function GoogleTest numbers the cases from 0, so reordering the rows renames
// them.
INSTANTIATE_TEST_SUITE_P(Table, LevelChoice,
                         ::testing::Values(LevelButton{"SquareButton", "SquareScene"},
                                           LevelButton{"TriangleButton", "TriangleScene"},
                                           LevelButton{"PentagonButton", "PentagonScene"},
                                           LevelButton{"HexagonButton", "HexagonScene"}));

}  // namespace
