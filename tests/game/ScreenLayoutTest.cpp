// The level's interface on every screen: on desktops and on phones held upright or sideways, no
// button and no hint covers the track, the score tab never covers the hint, and the kaleidoscope
// window stays square; the score tab's number pops on each point.
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widgets.h"
#include "run/GameStateManager.h"
#include "run/ScoreManager.h"
#include "ui/LabelPop.h"
#include "ui/ScreenLayout.h"

using namespace gametest;

namespace {

struct Screen {
  const char* name;
  bool mobile;
  int width, height;
  float trackShare;  // of the shorter side the outer wall covers on screen (measured on screenshots)
  float orthoSize;
};

bool overlap(const pl::FloatRect& a, const pl::FloatRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct LevelLayout : FlowFixture, ::testing::WithParamInterface<Screen> {
  pl::FloatRect rectOf(const std::string& path) const {
    return *find(path)->getComponent<pl::RectTransform>()->screenRect();
  }
};

TEST_P(LevelLayout, NothingCoversTheTrackAndTheTabKeepsClearOfTheHint) {
  const Screen s = GetParam();
  pl::Graphics::setScreenSize(s.width, s.height);
  engine->app().isMobile = s.mobile;
  load("SquareScene");
  step(2);
  EXPECT_EQ(first<game::GameStateManager>()->cameraStartOrthoSize, s.orthoSize);

  // The track, centred, a little larger than measured to leave the walls room.
  const float side = (s.trackShare + 0.02f) * static_cast<float>(std::min(s.width, s.height));
  const pl::FloatRect track{(s.width - side) / 2, (s.height - side) / 2, side, side};
  std::vector<std::string> shown = {"Level/UI/LevelChoice/SquareButton", "Level/UI/LevelChoice/TriangleButton",
                                    "Level/UI/LevelChoice/PentagonButton", "Level/UI/LevelChoice/HexagonButton",
                                    "Level/UI/LevelChoice/MuteToggle"};
  if (!s.mobile) shown.push_back("Level/UI/LevelChoice/FullscreenButton");
  const std::string hint = std::string("Level/UI/RunHint/Text/") + (s.mobile ? "Phone" : "Desktop");
  ASSERT_TRUE(find(hint)->activeInHierarchy());
  EXPECT_FALSE(find(std::string("Level/UI/RunHint/Text/") + (s.mobile ? "Desktop" : "Phone"))->activeInHierarchy());
  shown.push_back(hint);
  const pl::FloatRect screen{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  for (const std::string& path : shown) {
    const pl::FloatRect r = rectOf(path);
    EXPECT_FALSE(overlap(r, track)) << s.name << ": " << path;
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.width && r.y + r.height <= screen.height)
        << s.name << ": " << path << " leaves the screen";
  }
  // The tab where it shows during a run, grown by its pop, against the hint at rest.
  game::ScoreManager& score = *first<game::ScoreManager>();
  score.scoreTopTab->anchoredPosition = {0, 0};
  score.scoreTopTab->sizeDelta *= find("Level/UI/ScoreTab/Score")->getComponent<game::LabelPop>()->popScale;
  EXPECT_FALSE(overlap(rectOf("Level/UI/ScoreTab"), rectOf(hint))) << s.name;
}

// The shares come from screenshots of the runner at these sizes (the outer wall's side over the
// shorter screen side): a phone frames the track to about 85% of its shorter side.
INSTANTIATE_TEST_SUITE_P(Table, LevelLayout,
                         ::testing::Values(Screen{"Desktop", false, 1280, 720, 0.64f, 10.0f},
                                           Screen{"PhonePortrait", true, 390, 844, 0.85f, 7.8f},
                                           Screen{"PhoneLandscape", true, 844, 390, 0.85f, 7.8f}),
                         [](const ::testing::TestParamInfo<Screen>& i) { return std::string(i.param.name); });

// With more levels than the rig was drawn for (up to eight), on each screen: every level has its
// button with its label, the buttons keep clear of each other, of the mute and full-screen
// controls and of the track, and all stay on the screen.
struct ManyLevels : FlowFixture, ::testing::WithParamInterface<std::tuple<Screen, int>> {};

TEST_P(ManyLevels, EveryLevelHasAButtonClearOfTheTrackAndOfTheOthers) {
  const auto& [s, count] = GetParam();
  pl::Graphics::setScreenSize(s.width, s.height);
  engine->app().isMobile = s.mobile;
  std::vector<std::string> names = engine->buildList();
  std::vector<pl::BuildLevel> levels = engine->buildLevels();
  for (int i = static_cast<int>(levels.size()); i < count; ++i) {
    names.push_back("Extra" + std::to_string(i) + "Scene");
    levels.push_back({names.back(), "Extra" + std::to_string(i)});
  }
  engine->setBuildList(names, levels);
  load("SquareScene");
  step(2);

  const auto rectOf = [&](const std::string& path) {
    return *find(path)->getComponent<pl::RectTransform>()->screenRect();
  };
  const float side = (s.trackShare + 0.02f) * static_cast<float>(std::min(s.width, s.height));
  const pl::FloatRect track{(s.width - side) / 2, (s.height - side) / 2, side, side};
  std::vector<std::string> shown;
  for (const pl::BuildLevel& l : levels) {
    const std::string button = "Level/UI/LevelChoice/" + l.label + "Button";
    ASSERT_NE(find(button), nullptr) << button;
    EXPECT_EQ(find(button + "/Text")->getComponent<pl::Label>()->text, l.label);
    shown.push_back(button);
  }
  shown.push_back("Level/UI/LevelChoice/MuteToggle");
  if (!s.mobile) shown.push_back("Level/UI/LevelChoice/FullscreenButton");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const pl::FloatRect r = rectOf(shown[i]);
    EXPECT_FALSE(overlap(r, track)) << s.name << ", " << count << " levels: " << shown[i];
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= s.width && r.y + r.height <= s.height)
        << s.name << ", " << count << " levels: " << shown[i] << " leaves the screen";
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(overlap(r, rectOf(shown[j])))
          << s.name << ", " << count << " levels: " << shown[i] << " and " << shown[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ManyLevels,
                         ::testing::Combine(::testing::Values(Screen{"Desktop", false, 1280, 720, 0.64f, 10.0f},
                                                              Screen{"PhonePortrait", true, 390, 844, 0.85f, 7.8f},
                                                              Screen{"PhoneLandscape", true, 844, 390, 0.85f, 7.8f}),
                                            ::testing::Values(5, 8)),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) + std::to_string(std::get<1>(i.param));
                         });

struct Level : FlowFixture {};

TEST_F(Level, TurningAPhoneMovesTheButtonsAtOnce) {
  engine->app().isMobile = true;
  pl::Graphics::setScreenSize(390, 844);
  load("SquareScene");
  step(2);
  auto* square = find("Level/UI/LevelChoice/SquareButton")->getComponent<pl::RectTransform>();
  const pl::Vec2 upright = square->anchoredPosition;
  pl::Graphics::setScreenSize(844, 390);
  step();
  EXPECT_EQ(square->anchorMin, pl::Vec2(0, 0)) << "sideways: the left column";
  EXPECT_NE(square->anchoredPosition, upright);
  pl::Graphics::setScreenSize(390, 844);
  step();
  EXPECT_EQ(square->anchoredPosition, upright) << "upright again: the row it had";
  EXPECT_EQ(square->anchorMin, pl::Vec2(0.5f, 0));
}

TEST_F(Level, TheKaleidoscopeWindowStaysSquareInTheTopRightCorner) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {390, 844}, {844, 390}}) {
    pl::Graphics::setScreenSize(w, h);
    load("HexagonScene");
    step(2);
    const pl::FloatRect r = find("KaleidoscopeWindow")->getComponent<pl::Camera>()->pixelRect();
    EXPECT_NEAR(r.width, r.height, 1.0f) << w << "x" << h;
    EXPECT_NEAR(r.width, 0.27f * static_cast<float>(std::min(w, h)), 1.0f) << w << "x" << h;
    EXPECT_GT(r.x + r.width / 2, w * 0.75f) << w << "x" << h;
    EXPECT_GT(r.y + r.height / 2, h * 0.7f) << w << "x" << h;
    EXPECT_LE(r.x + r.width, static_cast<float>(w));
    EXPECT_LE(r.y + r.height, static_cast<float>(h));
  }
}

TEST(SquareCameraRect, PlacesASquareInTheCornerItNames) {
  game::SquareCameraRect c;
  c.side = 0.25f;
  c.margin = {0.1f, 0.05f};
  c.portraitMargin = {0.0f, 0.5f};
  struct Case {
    pl::Vec2 corner;
    int w, h;
    pl::Vec4 pixels;  // x, y, width, height
  };
  for (const Case& k : std::vector<Case>{{{1, 1}, 800, 400, {800 - 100 - 40, 400 - 100 - 20, 100, 100}},
                                         {{0, 0}, 800, 400, {40, 20, 100, 100}},
                                         {{0.5f, 0}, 800, 400, {350, 20, 100, 100}},
                                         {{1, 1}, 400, 800, {300, 800 - 100 - 200, 100, 100}}}) {
    c.corner = k.corner;
    const pl::Vec4 px = c.RectFor(k.w, k.h) * pl::Vec4(k.w, k.h, k.w, k.h);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(px[i], k.pixels[i], 1e-3f) << k.w << "x" << k.h << " " << i;
  }
  EXPECT_EQ(c.RectFor(0, 400), pl::Vec4(0, 0, 1, 1)) << "a minimised window: the whole target";
}

TEST_F(Level, TheScoreTabsNumberPopsOnEachPointAndSettles) {
  load("SquareScene");
  step(2);
  game::ScoreManager& score = *first<game::ScoreManager>();
  pl::Label& number = *find("Level/UI/ScoreTab/Score")->getComponent<pl::Label>();
  const float base = number.fontSize;
  const pl::Vec2 tab = score.scoreTopTab->sizeDelta;
  for (int point = 1; point <= 2; ++point) {
    score.AddPoints(1);
    step(9);  // 0.15 s: the middle of the 0.3 s pop
    EXPECT_NEAR(number.fontSize, base * 1.3f, base * 0.02f) << point;
    EXPECT_GT(score.scoreTopTab->sizeDelta.x, tab.x * 1.25f) << point;
    step(12);
    EXPECT_EQ(number.fontSize, base) << point << ": back to its size exactly";
    EXPECT_EQ(score.scoreTopTab->sizeDelta, tab) << point;
  }
  // The same text again (a run that ends on 1 and scores 1 in the next) still pops.
  score.PlayerFailed();
  score.AddPoints(1);
  step(9);
  EXPECT_GT(number.fontSize, base * 1.2f);
}

}  // namespace
