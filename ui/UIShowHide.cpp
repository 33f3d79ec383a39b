#include "ui/UIShowHide.h"

#include "engine/core/Object.h"

namespace game {

void UIShowHide::describe(pl::Describe<UIShowHide>& d) {
  d.field("_isShown", &UIShowHide::_isShown).internal();
  d.op("Show", &UIShowHide::Show);
  d.op("Hide", &UIShowHide::Hide);
  d.op("Toggle", &UIShowHide::Toggle);
}

void UIShowHide::Show() {
  stopAllRoutines();
  _isShown = true;
}

void UIShowHide::Hide() {
  stopAllRoutines();
  _isShown = false;
}

void UIShowHide::Toggle() {
  if (_isShown) Hide();
  else Show();
}

void ShowHideOnPlaying::describe(pl::Describe<ShowHideOnPlaying>& d) {
  d.field("showHide", &ShowHideOnPlaying::showHide).internal();
  d.op("PlayerSpawned", &ShowHideOnPlaying::PlayerSpawned);
  d.op("GameStarted", &ShowHideOnPlaying::GameStarted);
}

void ShowHideOnPlaying::create() { showHide = object().getComponent<UIShowHide>(); }

void ShowHideOnPlaying::PlayerSpawned() {
  if (showHide) showHide->Show();
}

void ShowHideOnPlaying::GameStarted() {
  if (showHide) showHide->Hide();
}

}  // namespace game
