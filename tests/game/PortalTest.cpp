// The web portal managers, with the hosting page played by a recording double of the
// page-scripting seam.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FlowFixture.h"
#include "engine/core/AppServices.h"
#include "run/PlayerController.h"
#include "run/ScoreManager.h"
#include "ui/PortalServices.h"

using namespace gametest;

namespace {

class RecordingPage : public pl::PageScripting {
 public:
  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  void evaluate(const std::string& script) override { scripts.push_back(script); }
  void call(const std::string& function, const nlohmann::json& args) override { calls.emplace_back(function, args); }
};

constexpr const char* kPortalPage = "https://www.kongregate.com/games/polyloop/polyloop";

// [SECTION] The page address

struct Address {
  const char* address;
  bool onPortal;
};

struct Addresses : ::testing::TestWithParam<Address> {};

TEST_P(Addresses, PassOnlyWhenTheirHostIsThePortalOrOneOfItsSubdomains) {
  EXPECT_EQ(game::addressIsOnDomain(GetParam().address, "kongregate.com"), GetParam().onPortal) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Addresses,
    ::testing::Values(
        // Pass.
        Address{"https://www.kongregate.com/games/polyloop/polyloop", true}, Address{"http://kongregate.com", true},
        Address{"https://KONGREGATE.com:8443/path?x=1#top", true}, Address{"https://game.cdn.kongregate.com/", true},
        Address{"https://www.kongregate.com./", true}, Address{"https://player:secret@kongregate.com/", true},
        Address{"HTTPS://kongregate.com/", true},
        // Fail: the domain is only somewhere in the text.
        Address{"https://evil.example/?ref=kongregate.com", false},
        Address{"https://evil.example/kongregate.com", false}, Address{"https://evil.example/#kongregate.com", false},
        Address{"https://kongregate.com.evil.example/", false}, Address{"https://evilkongregate.com/", false},
        Address{"https://kongregate.com@evil.example/", false},
        Address{"https://evil.example\\@kongregate.com/", false},
        Address{"https://kongregate.com:80@evil.example/", false},
        // Fail: no host that could be the domain.
        Address{"", false}, Address{"kongregate.com", false}, Address{"file:///srv/kongregate.com/index.html", false},
        Address{"javascript://kongregate.com/%0aalert(1)", false}, Address{"https://[::1]/kongregate.com", false},
        Address{"https://kongregate.com:port/", false}, Address{"https://kongregate.com /", false},
        Address{"https://kongre\ngate.com/", false}));

TEST(PortalSettingsFile, GivesTheDomainAndNamesBadFields) {
  const auto s = game::KongregateSettings::loadAsset(std::string(POLYLOOP_ASSET_DIR) + "/settings/Kongregate.json");
  EXPECT_EQ(s->domain, "kongregate.com");

  const std::string bad = (std::filesystem::temp_directory_path() / "polyloop-kongregate-bad.json").string();
  for (const char* text :
       {"{\n  \"domain\": \"https://kongregate.com/\"\n}", "{\n  \"domain\": 7\n}", "{\n  \"host\": \"x\"\n}"}) {
    std::ofstream(bad) << text;
    try {
      game::KongregateSettings::loadAsset(bad);
      ADD_FAILURE() << "accepted " << text;
    } catch (const pl::DataError& e) {
      EXPECT_NE(std::string(e.what()).find("polyloop-kongregate-bad.json:2:"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(bad);
}

// [SECTION] The manager in the game

struct Portal : FlowFixture {
  RecordingPage page;

  void openAt(const std::string& address) {
    engine->setPage(&page);
    engine->app().pageUrl = address;
  }
  game::KongregateAPIManager* manager() const { return first<game::KongregateAPIManager>(); }
  const std::vector<std::string>& log() const { return engine->log().lines(); }
};

struct PageCase {
  const char* address;
  bool kept;
};

struct ManagerAt : Portal, ::testing::WithParamInterface<PageCase> {};

TEST_P(ManagerAt, StaysOnlyOnThePortal) {
  openAt(GetParam().address);
  load("SplashScene");
  step();
  if (!GetParam().kept) {
    EXPECT_EQ(manager(), nullptr);
    EXPECT_EQ(game::KongregateAPIManager::instance(), nullptr);
    EXPECT_EQ(engine->scene().findByName("KongregateAPIManager"), nullptr) << "its object is gone";
    EXPECT_TRUE(page.scripts.empty());
    return;
  }
  game::KongregateAPIManager* kept = manager();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->object().name(), "KongregateAPI");
  EXPECT_TRUE(kept->object().keptAcrossSceneLoads());
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_NE(page.scripts[0].find("typeof kongregateUnitySupport"), std::string::npos) << "only where the page has it";
  EXPECT_NE(page.scripts[0].find("kongregateUnitySupport.initAPI('KongregateAPI', 'OnKongregateAPILoaded')"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, ManagerAt,
                         ::testing::Values(PageCase{"", false}, PageCase{"https://evil.example/?kongregate.com", false},
                                           PageCase{kPortalPage, true}));

TEST_F(Portal, TheFirstManagerOutlivesTheScenesAndLaterOnesRemoveThemselves) {
  openAt(kPortalPage);
  load("SplashScene");
  step();
  const pl::Ref<game::KongregateAPIManager> kept = manager();
  ASSERT_TRUE(kept);
  load("SquareScene");
  ASSERT_NE(engine->scene().find("Level/KongregateAPIManager"), nullptr) << "the level brings its own";
  step();
  EXPECT_EQ(engine->scene().find("Level/KongregateAPIManager"), nullptr);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->object().name(), "KongregateAPI");
  EXPECT_EQ(game::KongregateAPIManager::instance(), kept.get());
  EXPECT_EQ(engine->scene().findAll<game::KongregateAPIManager>().size(), 1u);
  EXPECT_EQ(page.scripts.size(), 1u) << "the page is set up once";
}

TEST_F(Portal, ThePageCallbackLogsTheUserInformation) {
  openAt(kPortalPage);
  load("SplashScene");
  step();
  engine->deliverPageCallback("KongregateAPI", "OnKongregateAPILoaded", "12345|player");
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "Kongregate User Info: player, userId: 12345");
}

struct UserInfo {
  const char* text;
  const char* line;  // "" when nothing is logged
};

struct UserInfos : Portal, ::testing::WithParamInterface<UserInfo> {};

TEST_P(UserInfos, MalformedTextsAreIgnored) {
  openAt(kPortalPage);
  load("SplashScene");
  step();
  manager()->OnKongregateUserInfo(GetParam().text);
  const std::string expected = GetParam().line;
  if (expected.empty()) {
    EXPECT_TRUE(log().empty()) << log().front();
  } else {
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserInfos,
    ::testing::Values(UserInfo{"", ""}, UserInfo{"12345", ""}, UserInfo{"player|12345", ""}, UserInfo{"12x|player", ""},
                      UserInfo{"|player", ""}, UserInfo{"99999999999|player", ""},
                      UserInfo{"-7|guest", "Kongregate User Info: guest, userId: -7"},
                      UserInfo{"1|a|b", "Kongregate User Info: a, userId: 1"},
                      UserInfo{"1|", "Kongregate User Info: , userId: 1"},
                      UserInfo{"2|x\ny\tz", "Kongregate User Info: x?y?z, userId: 2"},
                      // Every character that ends a line or steers a terminal, one '?' each: DEL,
                      // C1 controls (NEL, CSI), the line and paragraph separators, and bytes
                      // that are not UTF-8 (a lone CSI byte, a cut-off sequence); letters stay.
                      UserInfo{"3|a\x7f"
                               "b\xc2\x85"
                               "c\xc2\x9b"
                               "[2Jd",
                               "Kongregate User Info: a?b?c?[2Jd, userId: 3"},
                      UserInfo{"4|x\xe2\x80\xa8y\xe2\x80\xa9z", "Kongregate User Info: x?y?z, userId: 4"},
                      UserInfo{"5|\x9b"
                               "31m\xe2\x80",
                               "Kongregate User Info: ?31m??, userId: 5"},
                      UserInfo{"6|\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x8e\xb5",
                               "Kongregate User Info: \xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x8e\xb5, userId: 6"}));

TEST_F(Portal, SubmitStatCallsThePageWhetherOrNotThePortalIsReady) {
  openAt(kPortalPage);
  load("SplashScene");
  step();
  manager()->SubmitStat("SquareHiscore", 30);
  ASSERT_EQ(page.calls.size(), 1u);
  EXPECT_EQ(page.calls[0].first, "kongregate.stats.submit");
  EXPECT_EQ(page.calls[0].second, nlohmann::json::array({"SquareHiscore", 30}));
}

struct PortalRuns : Portal, ::testing::WithParamInterface<bool> {
  // Plays one run of the square level that ends at the wall with `score` points.
  void runEndingAt(int score) {
    load("SquareScene");
    step(2);
    auto live = [&]() -> game::PlayerController* {
      for (auto* p : engine->scene().findAll<game::PlayerController>())
        if (!p->hasFailed()) return p;
      return nullptr;
    };
    stepUntil([&] { return live() && !live()->isAnimating; });
    pressKey(pl::Key::Space);
    // Away from 0 the tutorial no longer slows the player in front of the first wall.
    first<game::ScoreManager>()->curScore = score;
    const pl::Ref<game::PlayerController> runner = live();
    ASSERT_TRUE(runner);
    stepUntil([&] { return !runner; }, 600);
    ASSERT_FALSE(runner) << "the run ended at a wall";
  }
};

TEST_P(PortalRuns, ScoresGoToThePortalOnlyOnItsPages) {
  const bool onPortal = GetParam();
  openAt(onPortal ? kPortalPage : "https://example.org/polyloop/");
  runEndingAt(30);
  if (!onPortal) {
    EXPECT_EQ(manager(), nullptr) << "no manager in any scene";
    EXPECT_TRUE(page.calls.empty());
    return;
  }
  ASSERT_EQ(page.calls.size(), 1u);
  EXPECT_EQ(page.calls[0].first, "kongregate.stats.submit");
  EXPECT_EQ(page.calls[0].second, nlohmann::json::array({"SquareHiscore", 30}));
}

INSTANTIATE_TEST_SUITE_P(Table, PortalRuns, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Portal" : "Elsewhere"; });

}  // namespace
