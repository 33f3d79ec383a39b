#pragma once
// Moving from scene to scene. The order of the scenes is the build list (scenes/build.json);
// every load replaces the loaded scene, so these components and their routines end with it.
//   SceneLoader             loads a named scene loadDelay seconds after its first LoadScene()
//   SplashScreenLoadScene   fires "DoSplash" on its object's animator on the first frame;
//                           DoNextScene() (bound to the splash animation's end) loads the next
//                           scene in build order as soon as that scene can be loaded
//   ClickOrSpaceToContinue  after disableDelay seconds, a click, a tap or Space hides the main
//                           panel and loads the next scene in build order one second later
#include <string>

#include "engine/core/Component.h"

namespace game {

class UIShowHide;

class SceneLoader : public pl::Component {
  PL_COMPONENT(SceneLoader)

 public:
  float loadDelay = 1.0f;  // seconds of game time
  std::string sceneName;
  bool isloading = false;  // set by the first LoadScene() and never cleared

  static void describe(pl::Describe<SceneLoader>& d);

  // Later calls on the same loader are ignored.
  void LoadScene();

  void check(pl::SceneCheck& check) const override;

 private:
  pl::Routine DelayedLoadScene();
};

class SplashScreenLoadScene : public pl::Component {
  PL_COMPONENT(SplashScreenLoadScene)

 public:
  bool setTrigger = false;  // "DoSplash" has been fired

  static void describe(pl::Describe<SplashScreenLoadScene>& d);

  void DoNextScene();

  static constexpr const char* kSplashTrigger = "DoSplash";

 protected:
  void update() override;

 private:
  // Waits frame after frame while the next scene cannot be loaded (also when there is none).
  pl::Routine LoadNextScene();
};

class ClickOrSpaceToContinue : public pl::Component {
  PL_COMPONENT(ClickOrSpaceToContinue)

 public:
  pl::Ref<UIShowHide> mainShowhide;
  float disableDelay = 5.0f;  // seconds after creation during which input is ignored
  float startTime = 0.0f;     // game clock at creation

  static void describe(pl::Describe<ClickOrSpaceToContinue>& d);

 protected:
  void create() override;
  void update() override;

 private:
  // Every press starts one: two presses load the same scene twice, which the first load ends.
  pl::Routine DelayedLoadScene();
};

}  // namespace game
