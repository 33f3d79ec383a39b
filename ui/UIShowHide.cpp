/*
 * Fades and slides a panel by coroutines that replace one another. A request starts DoShow() or
 * DoHide(), which hands the motion to DoTransition(); that takes the current alpha and position as
 * its start and writes new ones each frame. Show() and Hide() first stop all routines, which keeps
 * two transitions from writing to the same panel. _isShown is the shared state: it changes with
 * the request, ahead of the motion, and decides whether the events fire. ShowHideOnPlaying turns
 * spawns and run starts into such requests.
 */
#include "ui/UIShowHide.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/ui/Canvas.h"

namespace game {

namespace {
// How long the children stay active after a hide has faded out, and after an immediate hide at
// creation; a Show() or Hide() in the meantime cancels the wait.
constexpr float kChildrenLinger = 1.0f;
constexpr float kStartHideLinger = 5.0f;
}  // namespace

void UIShowHide::describe(pl::Describe<UIShowHide>& d) {
  d.doc("A panel that fades and slides in and out on request; requests cancel one another, nothing is queued");
  d.field("_showDelay", &UIShowHide::_showDelay).doc("Wait before a show's transition starts").unit("s");
  d.field("_hideDelay", &UIShowHide::_hideDelay).doc("Wait before a hide's transition starts").unit("s");
  d.field("_showTime", &UIShowHide::_showTime).doc("Length of the show transition (0: at once)").unit("s");
  d.field("_hideTime", &UIShowHide::_hideTime).doc("Length of the hide transition (0: at once)").unit("s");
  d.field("_showOnStart", &UIShowHide::_showOnStart).doc("Shows (with its transition) at creation");
  d.field("_hideOnStart", &UIShowHide::_hideOnStart).doc("Hides (with its transition) at creation");
  d.field("_immediateHideOnStart", &UIShowHide::_immediateHideOnStart)
      .doc("Hidden at creation without a transition (alpha 0)");
  d.field("_immediateShowOnStart", &UIShowHide::_immediateShowOnStart)
      .doc("Shown at creation without a transition (alpha 1)");
  // The curves are read only while a transition runs: a panel that shows and hides at once
  // needs neither (see Ease()).
  d.field("_alphaTweenCurve", &UIShowHide::_alphaTweenCurve)
      .doc("Easing of the alpha over normalised time 0 to 1 (clamped to 0..1); read only when a transition takes time");
  d.field("_shownAlpha", &UIShowHide::_shownAlpha).doc("Alpha of the CanvasGroup when shown").unit("0-1");
  d.field("_hiddenAlpha", &UIShowHide::_hiddenAlpha).doc("Alpha of the CanvasGroup when hidden").unit("0-1");
  d.field("_shownPosition", &UIShowHide::_shownPosition)
      .doc("Position when shown (anchored position, or local position without _configureAsAnchoredRect)")
      .unit("canvas units");
  d.field("_hiddenPosition", &UIShowHide::_hiddenPosition).doc("Position when hidden").unit("canvas units");
  d.field("_positionsAreOffsets", &UIShowHide::_positionsAreOffsets)
      .doc("The two positions are offsets from the creation position");
  d.field("_positionTweenCurve", &UIShowHide::_positionTweenCurve)
      .doc("Easing of the slide over normalised time 0 to 1, not clamped (may overshoot)");
  d.field("HandleShown", &UIShowHide::HandleShown).doc("Calls made when a show that changed the state has finished");
  d.field("HandleHidden", &UIShowHide::HandleHidden).doc("Calls made when a hide that changed the state has finished");
  d.field("HandleShowing", &UIShowHide::HandleShowing)
      .doc("Calls made when a show that changes the state starts its transition");
  d.field("HandleHiding", &UIShowHide::HandleHiding)
      .doc("Calls made when a hide that changes the state starts its transition");
  d.field("_configureAsAnchoredRect", &UIShowHide::_configureAsAnchoredRect)
      .doc("Moves the RectTransform's anchored position; false: the object's local position");
  d.field("_enableAndDisableChildren", &UIShowHide::_enableAndDisableChildren)
      .doc("Activates the children when showing, deactivates them 1 s after hiding");
  d.field("canvasGroup", &UIShowHide::canvasGroup)
      .internal()
      .doc("The alpha group on the same object, found at wake-up");
  d.field("_isShown", &UIShowHide::_isShown).internal().doc("The state most recently requested");
  d.op("Show", &UIShowHide::Show).doc("Shows the panel from where it is now");
  d.op("Hide", &UIShowHide::Hide).doc("Hides the panel from where it is now");
  d.op("Toggle", &UIShowHide::Toggle).doc("Hides a shown panel, shows a hidden one");
}

void UIShowHide::wake() {
  // Either reference may stay empty. The accessors below check for that, so the routines and
  // events still run without them.
  canvasGroup = object().getComponent<pl::CanvasGroup>();
  rect_ = object().getComponent<pl::RectTransform>();
}

pl::Vec3 UIShowHide::position() const {
  if (!_configureAsAnchoredRect) return object().localPosition();
  if (const pl::RectTransform* r = rect_.get()) return {r->anchoredPosition.x, r->anchoredPosition.y, 0.0f};
  return pl::Vec3(0.0f);
}

// In anchored mode p.z is dropped, to match position(), which reports z as 0 there.
void UIShowHide::setPosition(const pl::Vec3& p) {
  if (!_configureAsAnchoredRect) object().setLocalPosition(p);
  else if (pl::RectTransform* r = rect_.get()) r->anchoredPosition = {p.x, p.y};
}

float UIShowHide::alpha() const { return canvasGroup ? canvasGroup->alpha : 0.0f; }

void UIShowHide::setAlpha(float a) {
  if (canvasGroup) canvasGroup->alpha = a;
}

void UIShowHide::setInput(bool on) {
  if (!canvasGroup) return;
  canvasGroup->blocksPointer = on;
  canvasGroup->interactable = on;
}

void UIShowHide::create() {
  // Turns the offsets into absolute positions in place. This must come before the immediate cases,
  // which move the element, and must happen once, as a second pass would add the position again. A
  // creation position of (100, 20) with a _hiddenPosition of (0, -50) gives (100, -30).
  if (_positionsAreOffsets) {
    const pl::Vec3 p = position();
    _shownPosition = p + _shownPosition;
    _hiddenPosition = p + _hiddenPosition;
  }
  if (_immediateHideOnStart) {
    setInput(false);
    setAlpha(0.0f);  // fully out, whatever the hidden alpha
    setPosition(_hiddenPosition);
    _isShown = false;
    // With _showOnStart also set, Show() below cancels this wait, so a panel can start hidden and
    // then fade in.
    startRoutine(DelayedTransformDisable());
  }
  if (_immediateShowOnStart) {
    setInput(true);
    setAlpha(1.0f);
    setPosition(_shownPosition);
    _isShown = true;
  }
  if (_showOnStart) Show();
  // Comes last, so with both start flags set the hide cancels the show.
  if (_hideOnStart) Hide();
}

void UIShowHide::Show() {
  // Left running, an earlier hide would go on to switch off the input and the children of the
  // panel being shown.
  stopAllRoutines();
  startRoutine(DoShow());
}

void UIShowHide::Hide() {
  // A show stopped here does not reach HandleShown, so listeners cannot count on one after every
  // HandleShowing.
  stopAllRoutines();
  startRoutine(DoHide());
}

void UIShowHide::Toggle() {
  // During a fade-out _isShown is already false, so toggling then brings the panel back.
  if (_isShown) Hide();
  else Show();
}

pl::Routine UIShowHide::DoShow() {
  // Must be read before _isShown changes below. As a local it keeps the old state across the waits
  // and decides both events.
  const bool wasShown = _isShown;
  // Done ahead of the transition, so that the children are active while the panel fades in.
  EnableTransforms(true);
  _isShown = true;
  setInput(true);
  if (_showDelay > 0.0f) co_await seconds(_showDelay);
  if (!wasShown) HandleShowing.invoke();
  co_await DoTransition(_shownAlpha, _shownPosition, _showTime);
  if (!wasShown) HandleShown.invoke();
}

pl::Routine UIShowHide::DoHide() {
  const bool wasHidden = !_isShown;
  _isShown = false;
  if (_hideDelay > 0.0f) co_await seconds(_hideDelay);
  if (!wasHidden) HandleHiding.invoke();
  co_await DoTransition(_hiddenAlpha, _hiddenPosition, _hideTime);
  setInput(false);
  if (!wasHidden) HandleHidden.invoke();
  co_await seconds(kChildrenLinger);
  EnableTransforms(false);
}

pl::Routine UIShowHide::DoTransition(float endAlpha, pl::Vec3 endPosition, float transitionTime) {
  const float t0 = clock();
  const float t1 = t0 + transitionTime;
  const float a0 = alpha();
  const pl::Vec3 p0 = position();
  // With a time of 0 or less, t1 is not after t0: the loop is skipped, nothing is divided by 0,
  // and the end values are set at once.
  while (clock() < t1) {
    // For alpha 0 to 1 over 0.25 s, 0.1 s in gives u = 0.4 and, eased linearly, alpha 0.4. A
    // transition that starts halfway still takes the full time, so it moves more slowly.
    const float u = (clock() - t0) / transitionTime;
    // A curve matters (and is asked for) only when its value changes.
    const float ea =
        endAlpha != a0 ? Ease(_alphaTweenCurve, "_alphaTweenCurve", warnedAlphaCurve_, u, transitionTime) : 0.0f;
    const float ep = endPosition != p0
                         ? Ease(_positionTweenCurve, "_positionTweenCurve", warnedPositionCurve_, u, transitionTime)
                         : 0.0f;
    setAlpha(a0 + (endAlpha - a0) * std::clamp(ea, 0.0f, 1.0f));
    // ep is not clamped: from -50 to 0, an eased value of 1.1 gives 5, beyond the end position.
    setPosition(p0 + (endPosition - p0) * ep);
    co_await nextFrame();
  }
  // The loop stops once the time is up, without a pass at exactly u = 1, so the end values are set
  // here.
  setAlpha(endAlpha);
  setPosition(endPosition);
}

float UIShowHide::Ease(const pl::Curve& curve, const char* field, bool& warned, float u, float transitionTime) {
  if (!curve.empty()) return curve.evaluate(u);
  if (!warned) {
    char seconds[32];
    // %g keeps the number short: 0.25 prints as 0.25, where std::to_string would give 0.250000.
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(transitionTime));
    pl::warn("UIShowHide on '" + object().name() + "': a " + seconds + " s transition needs " + field +
             ", which its scene data does not set; it eases linearly");
    warned = true;
  }
  return u;
}

pl::Routine UIShowHide::DelayedTransformDisable() {
  co_await seconds(kStartHideLinger);
  EnableTransforms(false);
}

void UIShowHide::EnableTransforms(bool enable) {
  // With the option off, the children keep whatever active state they have. The panel's own object
  // is not switched in either case.
  if (!_enableAndDisableChildren) return;
  // A child's enable or disable step may reparent objects: walk a copy.
  const std::vector<pl::Object*> children = object().children();
  for (pl::Object* c : children) c->setActive(enable);
}

void ShowHideOnPlaying::describe(pl::Describe<ShowHideOnPlaying>& d) {
  d.doc("Shows the UIShowHide on its object whenever a player is spawned and hides it when a run starts");
  d.field("showHide", &ShowHideOnPlaying::showHide).internal().doc("The panel on the same object, found at creation");
  d.op("PlayerSpawned", &ShowHideOnPlaying::PlayerSpawned).doc("Shows the panel").message(kSpawnedSender);
  d.op("GameStarted", &ShowHideOnPlaying::GameStarted).doc("Hides the panel").message(kStartedSender);
}

// Looked up once. If no panel is found here, both handlers below do nothing.
void ShowHideOnPlaying::create() { showHide = object().getComponent<UIShowHide>(); }

void ShowHideOnPlaying::PlayerSpawned() {
  // Show() takes over from a hide still under way, so a spawn right after a start needs no extra
  // handling here.
  if (showHide) showHide->Show();
}

void ShowHideOnPlaying::GameStarted() {
  if (showHide) showHide->Hide();
}

void UIShowHide::check(pl::SceneCheck& check) const {
  // The group is asked for in every configuration, the RectTransform only when its anchored
  // position is what moves.
  check.needOnObject<pl::CanvasGroup>(*this, "CanvasGroup", "the panel never fades");
  if (_configureAsAnchoredRect)
    check.needOnObject<pl::RectTransform>(*this, "RectTransform",
                                          "_configureAsAnchoredRect slides its anchored position, and there is none");
}

void ShowHideOnPlaying::check(pl::SceneCheck& check) const {
  // Reports ahead of time what the two handlers would pass over in silence.
  check.needOnObject<UIShowHide>(*this, "UIShowHide", "there is no panel to show and hide");
}

}  // namespace game
