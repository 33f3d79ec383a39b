// Scene data written with only the fields the components describe loads: the game's own extra
// fields are optional with a sound default, and a panel's curves are asked for only when one of
// its transitions runs.
#include <functional>
#include <string>

#include "GameFixture.h"
#include "engine/core/SceneData.h"
#include "engine/ui/Canvas.h"
#include "run/ScoreManager.h"
#include "ui/PortalServices.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

// One row of the table. The row is turned into a scene, loaded into a fresh engine and handed to
// the check before any frame has run, so a check that needs starting behaviour has to step the
// engine itself.
struct DescribedOnly {
  const char* name;
  // Spliced between the brackets of an objects array, so several objects are separated by commas
  // and the text has no brackets of its own around them.
  const char* objects;  // the scene's objects
  // An ASSERT that fails in here only leaves the check, which is enough because the test does
  // nothing after calling it.
  std::function<void(pl::Engine&)> check;
};

const DescribedOnly kCases[] = {
    {"ScoreManagerWithoutPortalSettings",
     R"({ "name": "Tab", "components": [ { "type": "RectTransform" } ],
          "children": [ { "name": "Text", "components": [ { "type": "RectTransform" }, { "type": "Label" } ] } ] },
        { "name": "Best", "components": [ { "type": "TextRenderer" } ] },
        { "name": "Last", "components": [ { "type": "TextRenderer" } ] },
        { "name": "Score", "components": [ { "type": "ScoreManager", "topTabShowSpeed": 100, "scoreTopTab": {"ref": "Tab"},
            "scoreTopTabText": {"ref": "Tab/Text"}, "bestScoreText": {"ref": "Best"}, "lastScoreText": {"ref": "Last"} } ] })",
     [](pl::Engine& engine) {
       // No frame is stepped in this row, so the path and the loaded asset must be there from
       // loading alone.
       const auto* score = engine.scene().findFirst<game::ScoreManager>();
       ASSERT_NE(score, nullptr);
       EXPECT_EQ(score->portalSettings.path, "settings/Portal.json");
       EXPECT_TRUE(score->portalSettings) << "the levels' settings file is loaded";
     }},
    {"KongregateAPIManagerWithoutSettings",
     R"({ "name": "Portal", "components": [ { "type": "KongregateAPIManager" } ] })",
     [](pl::Engine& engine) {
       const auto* portal = engine.scene().findFirst<game::KongregateAPIManager>();
       ASSERT_NE(portal, nullptr);
       EXPECT_EQ(portal->settings.path, "settings/Kongregate.json");
       ASSERT_TRUE(portal->settings);
       EXPECT_EQ(portal->settings->domain, "kongregate.com");
     }},
    {"PanelWithoutCurvesThatShowsAndHidesAtOnce",
     R"({ "name": "Panel", "components": [ { "type": "RectTransform" }, { "type": "CanvasGroup" },
          { "type": "UIShowHide", "_immediateShowOnStart": true, "_showTime": 0, "_hideTime": 0 } ] })",
     [](pl::Engine& engine) {
       auto* panel = engine.scene().findFirst<game::UIShowHide>();
       ASSERT_NE(panel, nullptr);
       // Capturing starts after the load, so only what the frames and the Hide call print is
       // counted.
       testing::internal::CaptureStderr();
       stepFrames(engine, 2, kDt);
       EXPECT_FLOAT_EQ(engine.scene().findFirst<pl::CanvasGroup>()->alpha, 1.0f);
       panel->Hide();
       // With a hide time of 0 the alpha has to be at its hidden value within these two frames;
       // there is no time to ease over.
       stepFrames(engine, 2, kDt);
       EXPECT_FLOAT_EQ(engine.scene().findFirst<pl::CanvasGroup>()->alpha, 0.0f);
       EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no curve was needed";
     }},
};

class DescribedFields : public ::testing::TestWithParam<DescribedOnly> {};

TEST_P(DescribedFields, Load) {
  game::registerGameComponents();
  // Without a preference file the settings stay in memory, so no row sees what another one stored.
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  pl::installRenderer(engine);
  pl::installUi();
  pl::loadSceneText(engine, engine.scene(), std::string(R"({ "objects": [ )") + GetParam().objects + " ] }",
                    "Described.json");
  GetParam().check(engine);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(OnlyDescribedFields, DescribedFields, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DescribedOnly>& info) {
                           return std::string(info.param.name);
                         });

// A transition over time without its curve is told once, naming the panel and the field, and
// eases linearly instead of jumping at its end.
TEST(PanelWithoutCurves, ATimedTransitionSaysWhichCurveIsMissingAndEasesLinearly) {
  game::registerGameComponents();
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  pl::installRenderer(engine);
  pl::installUi();
  pl::loadSceneText(engine, engine.scene(), R"({ "objects": [ { "name": "Fader", "components": [
      { "type": "RectTransform" }, { "type": "CanvasGroup" },
      { "type": "UIShowHide", "_immediateShowOnStart": true, "_hideTime": 1, "_hiddenAlpha": 0, "_shownAlpha": 1 } ] } ] })",
                    "Fader.json");
  // At 0.125 s a frame, the 1 s hide transition takes eight frames.
  stepFrames(engine, 1, 0.125f);
  auto* panel = engine.scene().findFirst<game::UIShowHide>();
  const pl::CanvasGroup* group = engine.scene().findFirst<pl::CanvasGroup>();
  testing::internal::CaptureStderr();
  panel->Hide();
  stepFrames(engine, 4, 0.125f);  // half the transition
  // One frame moves the alpha by 0.125, so the tolerance of 0.13 lets the transition start a frame
  // early or late but rejects an alpha still at 1 or already at 0.
  EXPECT_NEAR(group->alpha, 0.5f, 0.13f) << "half way, not still at the start";
  // Together with the four before, 12 frames or 1.5 s, well past the end of the hide.
  stepFrames(engine, 8, 0.125f);
  panel->Show();
  stepFrames(engine, 12, 0.125f);
  // The capture has run through both the hide and the show, so the told-once check below covers
  // the two together.
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("UIShowHide on 'Fader': a 1 s transition needs _alphaTweenCurve"), std::string::npos) << said;
  // The first and the last match are at the same place only if the name occurs once; the check
  // above has already made sure it occurs at all.
  EXPECT_EQ(said.find("_alphaTweenCurve"), said.rfind("_alphaTweenCurve")) << "told once: " << said;
  EXPECT_EQ(said.find("_positionTweenCurve"), std::string::npos) << "the panel does not move: " << said;
  EXPECT_FLOAT_EQ(group->alpha, 1.0f) << "the show transition ended at the shown alpha";
}

}  // namespace
