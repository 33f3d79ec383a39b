// Panels: fades and slides, the four events, interrupted transitions, the children rule.
// Frames are 1/8 s long so that the 1 s transitions of the test panel end on exact frames.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataError.h"
#include "engine/core/SceneData.h"
#include "engine/ui/Canvas.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

constexpr float kStep = 0.125f;
constexpr int kSecond = 8;  // frames

// Receives the panel's events (bound in tests/game/data/Panel.json).
class PanelEvents : public pl::Component {
  PL_COMPONENT(PanelEvents)

 public:
  std::string log;
  static void describe(pl::Describe<PanelEvents>& d) {
    d.op("Showing", &PanelEvents::Showing);
    d.op("Shown", &PanelEvents::Shown);
    d.op("Hiding", &PanelEvents::Hiding);
    d.op("Hidden", &PanelEvents::Hidden);
  }
  void Showing() { add("Showing"); }
  void Shown() { add("Shown"); }
  void Hiding() { add("Hiding"); }
  void Hidden() { add("Hidden"); }

 private:
  void add(const char* e) { log += (log.empty() ? "" : " ") + std::string(e); }
};

struct Panel : GameFixture {
  game::UIShowHide* panel = nullptr;
  pl::Object* a = nullptr;
  pl::Object* b = nullptr;

  Panel() {
    pl::ComponentRegistry::instance().add<PanelEvents>();
    load(std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/Panel.json");
    pl::Object* o = engine.scene().find("Canvas/Panel");
    panel = o->getComponent<game::UIShowHide>();
    a = o->child("A");
    b = o->child("B");
  }
  // Runs the creation steps; `configure` may change fields first.
  void start() { run(1); }
  void run(int frames) { step(frames, kStep); }
  float alpha() const { return panel->canvasGroup->alpha; }
  pl::Vec2 pos() const { return panel->object().getComponent<pl::RectTransform>()->anchoredPosition; }
  bool childrenActive() const { return a->activeSelf() && b->activeSelf(); }
  const std::string& events() const { return first<PanelEvents>()->log; }
};

// [SECTION] Requests that interrupt each other, and the events they fire

struct Act {
  int framesBefore;
  const char* request;  // "show", "hide" or "toggle"
};

struct Transition {
  const char* name;
  bool startShown;
  float showDelay;
  std::vector<Act> acts;
  const char* events;
  float endAlpha;
  bool childrenEndActive;
};

struct Transitions : Panel, ::testing::WithParamInterface<Transition> {};

TEST_P(Transitions, FireTheirEventsOnlyWhenTheStateChanges) {
  const Transition& t = GetParam();
  panel->_immediateShowOnStart = t.startShown;
  panel->_showDelay = t.showDelay;
  start();
  for (const Act& act : t.acts) {
    run(act.framesBefore);
    const std::string r = act.request;
    if (r == "show") panel->Show();
    else if (r == "hide") panel->Hide();
    else panel->Toggle();
  }
  run(5 * kSecond);
  EXPECT_EQ(events(), t.events);
  EXPECT_EQ(alpha(), t.endAlpha);
  EXPECT_EQ(childrenActive(), t.childrenEndActive);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Transitions,
    ::testing::Values(
        Transition{"ShowWhenHidden", false, 0, {{0, "show"}}, "Showing Shown", 1, true},
        Transition{"ShowWhenShownReplaysSilently", true, 0, {{0, "show"}}, "", 1, true},
        Transition{"HideWhenShown", true, 0, {{0, "hide"}}, "Hiding Hidden", 0, false},
        Transition{"HideWhenHiddenStillLetsTheChildrenGo", false, 0, {{0, "hide"}}, "", 0, false},
        Transition{
            "ShowDuringTheHideFade", true, 0, {{0, "hide"}, {kSecond / 2, "show"}}, "Hiding Showing Shown", 1, true},
        Transition{"ShowInTheSecondAfterTheFade",
                   true,
                   0,
                   {{0, "hide"}, {kSecond + kSecond / 2, "show"}},
                   "Hiding Hidden Showing Shown",
                   1,
                   true},
        Transition{
            "HideDuringTheShowFade", false, 0, {{0, "show"}, {kSecond / 2, "hide"}}, "Showing Hiding Hidden", 0, false},
        Transition{"HideDuringAHideEndsSilently", true, 0, {{0, "hide"}, {kSecond / 2, "hide"}}, "Hiding", 0, false},
        Transition{"HideDuringTheShowDelay", false, 1, {{0, "show"}, {kSecond / 2, "hide"}}, "Hiding Hidden", 0, false},
        Transition{"ToggleShowsThenHides",
                   false,
                   0,
                   {{0, "toggle"}, {2 * kSecond, "toggle"}},
                   "Showing Shown Hiding Hidden",
                   0,
                   false}),
    [](const ::testing::TestParamInfo<Transition>& i) { return std::string(i.param.name); });

// [SECTION] Timing of one transition

TEST_F(Panel, AShowDuringAHideStartsWhereTheFadeAndSlideHadGot) {
  panel->_immediateShowOnStart = true;
  start();
  panel->Hide();
  run(kSecond / 2);
  EXPECT_FLOAT_EQ(alpha(), 0.5f);
  EXPECT_EQ(pos(), pl::Vec2(100, -150));
  panel->Show();
  run(kSecond / 2);
  EXPECT_FLOAT_EQ(alpha(), 0.75f) << "half way from 0.5 to 1";
  EXPECT_EQ(pos(), pl::Vec2(100, -75));
  run(kSecond / 2 - 1);
  EXPECT_LT(alpha(), 1.0f);
  run(1);
  EXPECT_EQ(alpha(), 1.0f) << "the whole show time, from the partial state";
  EXPECT_EQ(pos(), pl::Vec2(100, 0));
}

TEST_F(Panel, AHidingPanelTakesThePointerUntilItHasFadedAndKeepsItsChildrenASecondLonger) {
  panel->_immediateShowOnStart = true;
  start();
  ASSERT_TRUE(panel->canvasGroup->blocksPointer);
  panel->Hide();
  EXPECT_FALSE(panel->IsShown()) << "at once";
  run(kSecond - 1);
  EXPECT_TRUE(panel->canvasGroup->blocksPointer);
  EXPECT_TRUE(panel->canvasGroup->interactable);
  run(1);
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_EQ(pos(), pl::Vec2(100, -300));
  EXPECT_FALSE(panel->canvasGroup->blocksPointer);
  EXPECT_FALSE(panel->canvasGroup->interactable);
  EXPECT_EQ(events(), "Hiding Hidden");
  run(kSecond - 1);
  EXPECT_TRUE(childrenActive());
  run(1);
  EXPECT_FALSE(childrenActive());
  EXPECT_TRUE(a->child("Deep")->activeSelf()) << "direct children only";
  EXPECT_TRUE(panel->object().activeSelf()) << "never the panel itself";

  panel->Show();
  EXPECT_TRUE(childrenActive()) << "before the show starts";
  EXPECT_TRUE(panel->canvasGroup->blocksPointer);
}

TEST_F(Panel, IsShownTurnsAtTheRequestAndTheDelaysHoldBackTheEvents) {
  panel->_showDelay = 1;
  panel->_hideDelay = 0.5f;
  start();
  panel->Show();
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(panel->canvasGroup->blocksPointer) << "input from the start of the show";
  run(kSecond - 1);
  EXPECT_TRUE(panel->IsShown());
  EXPECT_EQ(alpha(), 0.0f) << "still waiting";
  EXPECT_EQ(events(), "");
  run(1);
  EXPECT_EQ(events(), "Showing");
  run(kSecond / 2);
  EXPECT_TRUE(panel->IsShown());
  EXPECT_FLOAT_EQ(alpha(), 0.5f);
  run(kSecond / 2);
  EXPECT_EQ(events(), "Showing Shown");

  panel->Hide();
  run(kSecond / 2 - 1);
  EXPECT_EQ(events(), "Showing Shown");
  EXPECT_EQ(alpha(), 1.0f);
  run(1);
  EXPECT_EQ(events(), "Showing Shown Hiding");
}

TEST_F(Panel, ATransitionTimeOfZeroSetsTheEndValuesAtOnce) {
  panel->_showTime = 0;
  start();
  panel->Show();
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_EQ(pos(), pl::Vec2(100, 0));
  EXPECT_EQ(events(), "Showing Shown") << "inside the call";
}

TEST_F(Panel, TheSlideMayOvershootButTheFadeIsClamped) {
  // Both curves reach 1.5 half way and come back to 1.
  const pl::Curve overshoot({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 1, 0, 0}});
  panel->_alphaTweenCurve = overshoot;
  panel->_positionTweenCurve = overshoot;
  panel->_immediateShowOnStart = true;
  start();
  panel->Hide();
  run(kSecond / 2);
  EXPECT_EQ(alpha(), 0.0f) << "1 + (0 - 1) x clamp01(1.5)";
  EXPECT_EQ(pos(), pl::Vec2(100, -450)) << "0 + (-300 - 0) x 1.5";
  run(kSecond / 2);
  EXPECT_EQ(pos(), pl::Vec2(100, -300));
}

// [SECTION] Start configurations

TEST_F(Panel, AnImmediateHideIsFullyOutAndLetsTheChildrenGoFiveSecondsLater) {
  panel->canvasGroup->alpha = 1;
  panel->_hiddenAlpha = 0.5f;
  panel->_immediateHideOnStart = true;
  start();
  EXPECT_EQ(alpha(), 0.0f) << "whatever the hidden alpha";
  EXPECT_EQ(pos(), pl::Vec2(100, -300));
  EXPECT_FALSE(panel->canvasGroup->blocksPointer);
  EXPECT_FALSE(panel->IsShown());
  run(5 * kSecond - 1);
  EXPECT_TRUE(childrenActive());
  run(1);
  EXPECT_FALSE(childrenActive());
  EXPECT_EQ(events(), "") << "no transition ran";
}

struct CancelCase {
  const char* request;
  int childrenGoAt;  // frames after creation; 0: they stay
};

struct ImmediateHideCancelled : Panel, ::testing::WithParamInterface<CancelCase> {};

TEST_P(ImmediateHideCancelled, ByAShowOrHideBeforeTheFiveSeconds) {
  panel->_immediateHideOnStart = true;
  start();
  run(4 * kSecond + kSecond / 2 - 1);  // 4.5 s after creation
  if (std::string(GetParam().request) == "show") panel->Show();
  else panel->Hide();
  run(kSecond);
  EXPECT_TRUE(childrenActive()) << "the five-second wait was cancelled";
  const int now = 5 * kSecond + kSecond / 2;
  if (GetParam().childrenGoAt == 0) {
    run(4 * kSecond);
    EXPECT_TRUE(childrenActive());
  } else {
    run(GetParam().childrenGoAt - now - 1);
    EXPECT_TRUE(childrenActive());
    run(1);
    EXPECT_FALSE(childrenActive()) << "by the hide's own wait";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ImmediateHideCancelled,
                         ::testing::Values(CancelCase{"show", 0},
                                           // 4.5 s + 1 s of fade + 1 s of wait
                                           CancelCase{"hide", 6 * kSecond + kSecond / 2}));

TEST_F(Panel, AnImmediateShowIsFullyInAndLeavesTheChildrenAlone) {
  panel->_shownAlpha = 0.5f;
  panel->_immediateShowOnStart = true;
  b->setActive(false);
  start();
  EXPECT_EQ(alpha(), 1.0f) << "whatever the shown alpha";
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(panel->canvasGroup->interactable);
  EXPECT_FALSE(b->activeSelf());
}

struct Placement {
  const char* name;
  bool offsets;
  bool anchored;
  pl::Vec3 shown, hidden;
};

struct Positions : Panel, ::testing::WithParamInterface<Placement> {};

TEST_P(Positions, AreOffsetsFromTheCreationPositionOrAbsolute) {
  const Placement& p = GetParam();
  panel->_positionsAreOffsets = p.offsets;
  panel->_configureAsAnchoredRect = p.anchored;
  panel->object().setLocalPosition({5, 6, 7});
  start();
  EXPECT_EQ(panel->_shownPosition, p.shown);
  EXPECT_EQ(panel->_hiddenPosition, p.hidden);
  panel->Show();
  run(kSecond);
  EXPECT_EQ(panel->position(), p.shown);
  panel->Hide();
  run(kSecond);
  EXPECT_EQ(panel->position(), p.hidden);
  if (p.anchored) {
    EXPECT_EQ(panel->object().localPosition(), pl::Vec3(5, 6, 7)) << "the transform is not moved";
  } else {
    EXPECT_EQ(pos(), pl::Vec2(100, 0)) << "the rectangle is not moved";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Positions,
                         ::testing::Values(Placement{"AnchoredOffsets", true, true, {100, 0, 0}, {100, -300, 0}},
                                           Placement{"AnchoredAbsolute", false, true, {0, 0, 0}, {0, -300, 0}},
                                           Placement{"LocalOffsets", true, false, {5, 6, 7}, {5, -294, 7}}),
                         [](const ::testing::TestParamInfo<Placement>& i) { return std::string(i.param.name); });

TEST_F(Panel, ShowAndHideOnStartRunTheirTransitions) {
  panel->_showOnStart = true;
  start();
  EXPECT_TRUE(panel->IsShown());
  run(kSecond);
  EXPECT_EQ(events(), "Showing Shown");
  EXPECT_EQ(alpha(), 1.0f);
}

TEST_F(Panel, ChildrenCanBeLeftAlone) {
  panel->_enableAndDisableChildren = false;
  panel->_immediateShowOnStart = true;
  start();
  panel->Hide();
  run(3 * kSecond);
  EXPECT_TRUE(childrenActive());
}

}  // namespace
