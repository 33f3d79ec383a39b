#pragma once
// A panel of the interface that fades in and out on request (the level-choice panel, panels bound
// to the run), and ShowHideOnPlaying, which binds a panel to the run. The panel's alpha group
// follows the alpha curve from its current alpha to the shown or hidden alpha; while hidden the
// panel takes no pointer input.
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "run/RunEvents.h"

namespace pl {
class CanvasGroup;
}

namespace game {

class UIShowHide : public pl::Component {
  PL_COMPONENT(UIShowHide)

 public:
  float _showTime = 0.25f;
  float _hideTime = 0.25f;
  bool _showOnStart = false;
  bool _hideOnStart = false;
  bool _immediateHideOnStart = false;
  bool _immediateShowOnStart = false;
  pl::Curve _alphaTweenCurve;  // easing over normalised time 0 to 1
  float _shownAlpha = 0.0f;
  float _hiddenAlpha = 0.0f;
  pl::Ref<pl::CanvasGroup> canvasGroup;  // found on the same object at wake-up
  bool _isShown = false;                 // the state most recently requested

  static void describe(pl::Describe<UIShowHide>& d);

  // True from the start of a show until the start of the next hide.
  bool IsShown() const { return _isShown; }
  void Show();
  void Hide();
  void Toggle();

 protected:
  void wake() override;
  void create() override;

 private:
  pl::Routine DoShow();
  pl::Routine DoHide();
  pl::Routine DoTransition(float endAlpha, float transitionTime);
  void setInput(bool on);
};

// Shows the UIShowHide on its object whenever a player is spawned and hides it when a run starts.
class ShowHideOnPlaying : public pl::Component, public ISpawnResponder, public IStartGameResponder {
  PL_COMPONENT(ShowHideOnPlaying)

 public:
  pl::Ref<UIShowHide> showHide;  // found at creation on the same object

  static void describe(pl::Describe<ShowHideOnPlaying>& d);

  void PlayerSpawned() override;
  void GameStarted() override;

 protected:
  void create() override;
};

}  // namespace game
