#include "ui/UIShowHide.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"

namespace game {

void UIShowHide::describe(pl::Describe<UIShowHide>& d) {
  d.field("_showTime", &UIShowHide::_showTime);
  d.field("_hideTime", &UIShowHide::_hideTime);
  d.field("_showOnStart", &UIShowHide::_showOnStart);
  d.field("_hideOnStart", &UIShowHide::_hideOnStart);
  d.field("_immediateHideOnStart", &UIShowHide::_immediateHideOnStart);
  d.field("_immediateShowOnStart", &UIShowHide::_immediateShowOnStart);
  d.field("_alphaTweenCurve", &UIShowHide::_alphaTweenCurve);
  d.field("_shownAlpha", &UIShowHide::_shownAlpha);
  d.field("_hiddenAlpha", &UIShowHide::_hiddenAlpha);
  d.field("canvasGroup", &UIShowHide::canvasGroup).internal();
  d.field("_isShown", &UIShowHide::_isShown).internal();
  d.op("Show", &UIShowHide::Show);
  d.op("Hide", &UIShowHide::Hide);
  d.op("Toggle", &UIShowHide::Toggle);
}

void UIShowHide::wake() { canvasGroup = object().getComponent<pl::CanvasGroup>(); }

void UIShowHide::setInput(bool on) {
  if (!canvasGroup) return;
  canvasGroup->blocksPointer = on;
  canvasGroup->interactable = on;
}

void UIShowHide::create() {
  if (_immediateHideOnStart) {
    setInput(false);
    if (canvasGroup) canvasGroup->alpha = 0.0f;
    _isShown = false;
  }
  if (_immediateShowOnStart) {
    setInput(true);
    if (canvasGroup) canvasGroup->alpha = 1.0f;
    _isShown = true;
  }
  if (_showOnStart) Show();
  if (_hideOnStart) Hide();
}

void UIShowHide::Show() {
  stopAllRoutines();
  startRoutine(DoShow());
}

void UIShowHide::Hide() {
  stopAllRoutines();
  startRoutine(DoHide());
}

void UIShowHide::Toggle() {
  if (_isShown) Hide();
  else Show();
}

pl::Routine UIShowHide::DoShow() {
  _isShown = true;
  setInput(true);
  co_await DoTransition(_shownAlpha, _showTime);
}

pl::Routine UIShowHide::DoHide() {
  _isShown = false;
  co_await DoTransition(_hiddenAlpha, _hideTime);
  setInput(false);  // a fading panel still takes the pointer until it has faded
}

pl::Routine UIShowHide::DoTransition(float endAlpha, float transitionTime) {
  const float t0 = clock();
  const float t1 = t0 + transitionTime;
  const float a0 = canvasGroup ? canvasGroup->alpha : endAlpha;
  while (clock() < t1) {
    const float u = (clock() - t0) / transitionTime;
    if (canvasGroup) canvasGroup->alpha = a0 + (endAlpha - a0) * std::clamp(_alphaTweenCurve.evaluate(u), 0.0f, 1.0f);
    co_await nextFrame();
  }
  if (canvasGroup) canvasGroup->alpha = endAlpha;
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
