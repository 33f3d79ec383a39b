/*
 * Carries the game from one scene to the next with three components, each ending in a routine that
 * calls engine().loadScene. One asks for a scene by name; the other two add 1 to the current build
 * index. A call or a press starts the routine, which waits for a fixed time or frame by frame
 * until the scene can be loaded. Small state on each component (isloading, setTrigger, startTime)
 * decides whether a call or an update() acts at all.
 */
#include "ui/SceneFlow.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "ui/UIShowHide.h"

namespace game {

void SceneLoader::describe(pl::Describe<SceneLoader>& d) {
  d.doc("Loads a named scene loadDelay after its first LoadScene");
  d.field("loadDelay", &SceneLoader::loadDelay).doc("Game time from LoadScene to the load").unit("s");
  d.field("sceneName", &SceneLoader::sceneName).doc("Scene of the build list to load");
  d.field("isloading", &SceneLoader::isloading).internal().doc("Set by the first LoadScene, never cleared");
  d.op("LoadScene", &SceneLoader::LoadScene).doc("Loads sceneName after loadDelay; later calls are ignored");
}

void SceneLoader::check(pl::SceneCheck& check) const {
  // Scene loads from the game take build-list names only; another name ends the run when the
  // load comes. Without a build list (a folder of one's own) there is nothing to hold it to.
  const pl::Engine& e = check.scene().engine();
  // A negative index means the name was not found. The empty list is tested first, since no name
  // could be found in it.
  if (e.buildList().empty() || e.buildIndexOf(sceneName) >= 0) return;
  std::string names;
  for (const std::string& n : e.buildList()) names += (names.empty() ? "" : ", ") + n;
  check.report(
      *this, "sceneName",
      "\"" + sceneName + "\" is no scene of the build list (" + names + "): the load it asks for ends the run");
}

void SceneLoader::LoadScene() {
  if (isloading) return;
  // Set before the wait rather than at the load, so a second call during loadDelay starts no
  // second routine.
  isloading = true;
  startRoutine(DelayedLoadScene());
}

pl::Routine SceneLoader::DelayedLoadScene() {
  co_await seconds(loadDelay);
  // sceneName is read after the wait, so a name changed during the delay is the one loaded.
  engine().loadScene(sceneName);
}

void SplashScreenLoadScene::describe(pl::Describe<SplashScreenLoadScene>& d) {
  d.doc(
      "Fires \"DoSplash\" on its object's animator on the first frame; DoNextScene loads the next scene in build order");
  d.field("setTrigger", &SplashScreenLoadScene::setTrigger).internal().doc("\"DoSplash\" has been fired");
  d.op("DoNextScene", &SplashScreenLoadScene::DoNextScene)
      .doc("Loads the next scene in build order as soon as it can be loaded");
}

void SplashScreenLoadScene::update() {
  if (setTrigger) return;
  if (pl::Animator* animator = object().getComponent<pl::Animator>()) animator->SetTrigger(kSplashTrigger);
  setTrigger = true;
}

void SplashScreenLoadScene::DoNextScene() { startRoutine(LoadNextScene()); }

pl::Routine SplashScreenLoadScene::LoadNextScene() {
  bool told = false;
  for (;;) {
    // Worked out again on each pass. In a list of three scenes, index 1 gives 2; the last scene,
    // index 2, gives 3, which is past the end and leads to the second warning below.
    const int next = engine().sceneBuildIndex() + 1;
    if (engine().canLoadScene(next)) {
      engine().loadScene(next);
      co_return;
    }
    // Our platforms have every scene file at start, so waiting means one is missing: say which, once.
    if (!told) {
      const auto& list = engine().buildList();
      if (next < static_cast<int>(list.size()))
        pl::warn("scenes/" + list[static_cast<std::size_t>(next)] +
                 ".json: the next scene's file is missing; the splash waits for it");
      else pl::warn("scenes/build.json: no scene follows " + engine().sceneName() + "; the splash waits for one");
      told = true;
    }
    co_await nextFrame();
  }
}

void ClickOrSpaceToContinue::describe(pl::Describe<ClickOrSpaceToContinue>& d) {
  d.doc(
      "After disableDelay, a click, tap or Space hides the main panel and loads the next scene in build order 1 s later");
  d.field("mainShowhide", &ClickOrSpaceToContinue::mainShowhide).doc("Panel hidden when the player continues");
  d.field("disableDelay", &ClickOrSpaceToContinue::disableDelay)
      .doc("Time after creation during which input is ignored")
      .unit("s");
  d.field("startTime", &ClickOrSpaceToContinue::startTime).internal().doc("Game clock at creation").unit("s");
}

void ClickOrSpaceToContinue::create() { startTime = clock(); }

namespace {

// A tap counts as a click: phones have no mouse button and no Space key.
bool continuePressed(const pl::Input& in) {
  if (in.mouseButtonDown() || in.keyDown(pl::Key::Space)) return true;
  // Only a touch in its Began phase counts, so a finger that stays down is not a new press on
  // every frame.
  for (const pl::Touch& t : in.touches())
    if (t.phase == pl::TouchPhase::Began) return true;
  return false;
}

}  // namespace

void ClickOrSpaceToContinue::update() {
  // With startTime 12 and disableDelay 5, input is not even read until the clock reaches 17.
  if (clock() - startTime < disableDelay) return;
  if (!continuePressed(engine().input())) return;
  // The panel is optional. Its hide runs during the 1 s wait of the load, so a _hideDelay and
  // _hideTime of more than 1 s together are cut short by the new scene.
  if (mainShowhide) mainShowhide->Hide();
  startRoutine(DelayedLoadScene());
}

pl::Routine ClickOrSpaceToContinue::DelayedLoadScene() {
  co_await seconds(1.0f);
  engine().loadScene(engine().sceneBuildIndex() + 1);
}

}  // namespace game
