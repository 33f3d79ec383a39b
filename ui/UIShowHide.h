#pragma once
// A panel of the interface that fades and slides in and out on request (the level-choice panel,
// the continue screen's panel, panels bound to the run), and ShowHideOnPlaying, which binds a
// panel to the run.
//
// Show() and Hide() cancel whatever the panel is doing and start from its current alpha and
// position; nothing is queued. IsShown() turns at the start of a request, not at its end.
//   Show: children activated, input on, wait _showDelay, HandleShowing, transition, HandleShown
//   Hide: wait _hideDelay, HandleHiding, transition, input off, HandleHidden, 1 s, children off
// The four events fire only when the request changes the state: showing a shown panel replays
// the transition silently. A hiding panel keeps taking the pointer until it has faded out.
//
// "Position" is the RectTransform's anchored position (x, y) when _configureAsAnchoredRect is set
// (a panel without a RectTransform then does not move), else the object's local position.
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "run/RunEvents.h"

namespace pl {
class CanvasGroup;
class RectTransform;
}  // namespace pl

namespace game {

class UIShowHide : public pl::Component {
  PL_COMPONENT(UIShowHide)

 public:
  float _showDelay = 0.0f;  // seconds
  float _hideDelay = 0.0f;
  float _showTime = 0.25f;
  float _hideTime = 0.25f;
  bool _showOnStart = false;
  bool _hideOnStart = false;
  bool _immediateHideOnStart = false;  // hidden at creation without a transition (alpha 0)
  bool _immediateShowOnStart = false;  // shown at creation without a transition (alpha 1)
  pl::Curve _alphaTweenCurve;          // easing over normalised time 0 to 1, clamped to 0..1
  float _shownAlpha = 0.0f;
  float _hiddenAlpha = 0.0f;
  pl::Vec3 _shownPosition{0.0f};  // offsets from the creation position when _positionsAreOffsets
  pl::Vec3 _hiddenPosition{0.0f};
  bool _positionsAreOffsets = true;
  pl::Curve _positionTweenCurve;  // not clamped: the slide may overshoot
  pl::EventList HandleShown;
  pl::EventList HandleHidden;
  pl::EventList HandleShowing;
  pl::EventList HandleHiding;
  bool _configureAsAnchoredRect = true;
  bool _enableAndDisableChildren = true;
  pl::Ref<pl::CanvasGroup> canvasGroup;  // found on the same object at wake-up
  bool _isShown = false;                 // the state most recently requested

  static void describe(pl::Describe<UIShowHide>& d);

  bool IsShown() const { return _isShown; }
  void Show();
  void Hide();
  void Toggle();

  // The element's position as the transitions see it.
  pl::Vec3 position() const;
  void setPosition(const pl::Vec3& p);

  void check(pl::SceneCheck& check) const override;

 protected:
  void wake() override;
  void create() override;

 private:
  pl::Routine DoShow();
  pl::Routine DoHide();
  pl::Routine DoTransition(float endAlpha, pl::Vec3 endPosition, float transitionTime);
  pl::Routine DelayedTransformDisable();
  void EnableTransforms(bool enable);
  void setInput(bool on);
  float alpha() const;
  void setAlpha(float a);
  // The eased fraction u of a transition along `curve`; a curve the scene data left out eases
  // linearly, reported once (`warned`) naming the field.
  float Ease(const pl::Curve& curve, const char* field, bool& warned, float u, float transitionTime);

  pl::Ref<pl::RectTransform> rect_;  // found at wake-up, beside the alpha group
  bool warnedAlphaCurve_ = false, warnedPositionCurve_ = false;
};

// Shows the UIShowHide on its object whenever a player is spawned and hides it when a run starts.
class ShowHideOnPlaying : public pl::Component, public ISpawnResponder, public IStartGameResponder {
  PL_COMPONENT(ShowHideOnPlaying)

 public:
  pl::Ref<UIShowHide> showHide;  // found at creation on the same object

  static void describe(pl::Describe<ShowHideOnPlaying>& d);

  void PlayerSpawned() override;
  void GameStarted() override;

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
};

}  // namespace game
