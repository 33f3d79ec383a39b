#pragma once
// A panel of the interface that is shown and hidden on request (the level-choice panel, panels
// bound to the run), and ShowHideOnPlaying, which binds a panel to the run.
#include "engine/core/Component.h"
#include "run/RunEvents.h"

namespace game {

class UIShowHide : public pl::Component {
  PL_COMPONENT(UIShowHide)

 public:
  bool _isShown = false;  // the state most recently requested

  static void describe(pl::Describe<UIShowHide>& d);

  bool IsShown() const { return _isShown; }
  void Show();
  void Hide();
  void Toggle();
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
