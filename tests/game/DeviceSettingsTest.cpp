// Device settings: the persisted music mute, full screen, and the components that adapt a scene
// to phones and desktops.
#include <memory>
#include <string>

#include "FlowFixture.h"
#include "engine/core/Preferences.h"
#include "engine/core/StateDump.h"
#include "engine/render/Renderers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "run/GameStateManager.h"
#include "ui/DeviceSettings.h"
#include "ui/PortalServices.h"
#include "ui/UIShowHide.h"

using namespace gametest;

namespace {

struct Settings : FlowFixture {
  // What a new run of the game would read from the preference file.
  std::optional<int> storedMute() const {
    // Opens the file anew instead of asking the running engine, so a value that was changed but
    // not yet written is not seen.
    const pl::Preferences onDisk(prefsPath());
    // Keeps "never stored" apart from a stored 0, which means the music was switched on again.
    if (!onDisk.hasKey("MuteMusic")) return std::nullopt;
    return onDisk.getInt("MuteMusic");
  }
  // Looked up on each call, because a restart or a level change replaces the scene and the toggle
  // with it.
  pl::Toggle& muteToggle() const { return *find("Level/UI/LevelChoice/MuteToggle")->getComponent<pl::Toggle>(); }
  float volume() const { return engine->app().audioVolume; }
  void loadLevel() {
    load("SquareScene");
    step(2);
  }
};

// [SECTION] Music mute

TEST_F(Settings, MKeyMutesAndUnmutesAndEveryChangeIsOnDiskAtOnce) {
  loadLevel();
  EXPECT_EQ(volume(), 1.0f) << "no stored mute: music on";
  EXPECT_FALSE(muteToggle().isOn);
  EXPECT_EQ(storedMute(), std::nullopt) << "reading the setting writes nothing";

  pressKey(pl::Key::M);
  EXPECT_TRUE(muteToggle().isOn);
  EXPECT_EQ(volume(), 0.0f);
  EXPECT_EQ(storedMute(), 1);

  // The release of the first press is still queued, so this frame takes that release and then the
  // new press.
  pressKey(pl::Key::M);
  EXPECT_FALSE(muteToggle().isOn);
  EXPECT_EQ(volume(), 1.0f);
  EXPECT_EQ(storedMute(), 0);
}

TEST_F(Settings, TheMuteSurvivesARestartAndALevelChange) {
  loadLevel();
  pressKey(pl::Key::M);
  ASSERT_EQ(storedMute(), 1);

  start();  // the game closed and opened again
  // A new engine starts at full volume; the stored mute is applied only once a level with the
  // setting runs.
  EXPECT_EQ(volume(), 1.0f);
  loadLevel();
  EXPECT_TRUE(muteToggle().isOn);
  EXPECT_EQ(volume(), 0.0f);

  load("HexagonScene");
  step();
  EXPECT_TRUE(muteToggle().isOn) << "the next level reads it too";
  EXPECT_EQ(volume(), 0.0f);
}

TEST_F(Settings, TheToggleOnTheLevelChoicePanelMutesToo) {
  loadLevel();
  click(centreOf("Level/UI/LevelChoice/MuteToggle"));
  // Delivers the mouse release, which click leaves in the queue.
  step();
  EXPECT_TRUE(muteToggle().isOn);
  EXPECT_EQ(volume(), 0.0f);
  EXPECT_EQ(storedMute(), 1);
}

TEST_F(Settings, MStillMutesWhileThePanelIsAway) {
  loadLevel();
  first<game::GameStateManager>()->chooseLevelButtons->Hide();
  // Two seconds at 60 frames a second, for the hide transition to finish and the children to be
  // switched off.
  step(120);
  // Makes sure the key is tested with the toggle inactive; otherwise the test would repeat the one
  // with the panel showing.
  ASSERT_FALSE(find("Level/UI/LevelChoice/MuteToggle")->activeSelf()) << "the panel let its children go";
  pressKey(pl::Key::M);
  EXPECT_EQ(volume(), 0.0f);
  EXPECT_EQ(storedMute(), 1);
}

// [SECTION] Full screen

TEST_F(Settings, TheFullScreenButtonSwitchesBackAndForth) {
  loadLevel();
  const pl::Vec2 button = centreOf("Level/UI/LevelChoice/FullscreenButton");
  EXPECT_FALSE(engine->app().fullScreen);
  click(button);
  step();
  EXPECT_TRUE(engine->app().fullScreen);
  click(button);
  step();
  EXPECT_FALSE(engine->app().fullScreen);
}

TEST_F(Settings, PhonesHaveNoFullScreenButtonEvenAfterThePanelShowsAgain) {
  // Set before the level loads, so its components find a phone from their first frame.
  engine->app().isMobile = true;
  loadLevel();
  pl::Object* button = find("Level/UI/LevelChoice/FullscreenButton");
  EXPECT_FALSE(button->activeSelf());
  game::UIShowHide& panel = *first<game::GameStateManager>()->chooseLevelButtons;
  panel.Hide();
  step(120);
  panel.Show();
  // Checked before another frame runs: Show itself reactivates the children, and the disabler gets
  // its turn only in the step below.
  EXPECT_TRUE(button->activeSelf()) << "the panel brings its children back";
  step();
  EXPECT_FALSE(button->activeSelf()) << "and the disabler takes it away before the frame is drawn";
  // A sibling stays on, so it is the button that was taken away and not the whole panel.
  EXPECT_TRUE(find("Level/UI/LevelChoice/SquareButton")->activeSelf());
}

// [SECTION] Platform adjustments

struct Platforms : FlowFixture {
  std::shared_ptr<pl::Texture2D> phoneSprite = std::make_shared<pl::Texture2D>(2, 2);
  // Not owned, and only compared by address, never read through.
  pl::Texture2D* desktopSprite = nullptr;

  void loadPlatforms(bool mobile) {
    engine->app().isMobile = mobile;
    load(std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/Platforms.json");
    // The phone sprite is put in between the load and the first frame, and the scene's own sprite
    // is noted before anything can swap it.
    auto* changer = find("Hint")->getComponent<game::ChangeSpriteOnMobile>();
    changer->targetMobileSprite.path = "phone.png";
    changer->targetMobileSprite.asset = phoneSprite;
    desktopSprite = find("Hint")->getComponent<pl::SpriteRenderer>()->sprite.get();
  }
  // For objects that still exist: find gives null for a destroyed one, which this would
  // dereference.
  bool active(const char* name) const { return find(name)->activeSelf(); }
};

struct PlatformCase : Platforms, ::testing::WithParamInterface<bool> {};

TEST_P(PlatformCase, ObjectsThatDoNotBelongAreTurnedOff) {
  const bool mobile = GetParam();
  loadPlatforms(mobile);
  step();
  EXPECT_TRUE(active("Everywhere")) << "both flags off";
  EXPECT_EQ(active("PhoneOnly"), mobile);
  EXPECT_EQ(active("DesktopOnly"), !mobile);
  EXPECT_EQ(active("NotOnPhones"), !mobile);
  const pl::Texture2D* sprite = find("Hint")->getComponent<pl::SpriteRenderer>()->sprite.get();
  EXPECT_EQ(sprite, mobile ? phoneSprite.get() : desktopSprite);

  // Switched back on by other code, the platform disablers switch their objects off again.
  find(mobile ? "DesktopOnly" : "PhoneOnly")->setActive(true);
  // Matters on the phone, where the object had been switched off; on the desktop it was on
  // already.
  find("NotOnPhones")->setActive(true);
  step();
  EXPECT_FALSE(active(mobile ? "DesktopOnly" : "PhoneOnly"));
  EXPECT_TRUE(active("NotOnPhones")) << "a mobile disabler looks only once";
}

INSTANTIATE_TEST_SUITE_P(Table, PlatformCase, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Phone" : "Desktop"; });

TEST_F(Platforms, NewgroundsOnlyObjectsGoWithoutTheNewgroundsService) {
  loadPlatforms(false);
  step();
  // Unlike the platform objects above, it is removed from the scene and not just deactivated.
  EXPECT_EQ(find("NewgroundsOnly"), nullptr);

  start();
  loadPlatforms(false);
  // Added before the first step, so the service is already in the scene when the object's check
  // runs.
  auto* ng = engine->scene().createObject("Newgrounds")->addComponent<game::NGAPIManager>();
  step();
  EXPECT_NE(find("NewgroundsOnly"), nullptr);
  EXPECT_EQ(ng->GetUserId(), 0);
}

TEST_F(Platforms, PressingALinkButtonChangesNothing) {
  loadPlatforms(false);
  step();
  // The middle of the fixture's 1280 by 720 screen.
  const pl::Vec2 centre{640, 360};
  // Without this, a click that missed the link would pass the test too.
  ASSERT_EQ(pl::uiObjectAt(engine->scene(), centre), find("Canvas/Link"));
  const auto before = pl::dumpState(*engine)["objects"];
  click(centre);
  step();
  EXPECT_EQ(pl::dumpState(*engine)["objects"], before);
  EXPECT_FALSE(engine->app().quitRequested);
}

}  // namespace
