/*
 * Applies device, preference and platform state to the running game through small independent
 * components. They hold no state in common and meet through the engine: the mute, full-screen and
 * frame-rate code writes fields of engine().app(), while the platform checks read its isMobile
 * flag. The mute travels in two directions: create() brings the stored value to the toggle and the
 * volume, and ToggleValueChanged() carries the toggle back to the volume and the preferences.
 */
#include "ui/DeviceSettings.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Widgets.h"
#include "ui/PortalServices.h"

namespace game {

// [SECTION] Music mute

void MusicToggleManager::describe(pl::Describe<MusicToggleManager>& d) {
  d.doc("The persisted music mute (\"MuteMusic\": 1 muted, 0 not), shown on a toggle; M toggles it");
  d.field("toggle", &MusicToggleManager::toggle)
      .doc("Toggle showing the mute (on: muted); bind its onValueChanged to ToggleValueChanged");
  d.op("ToggleValueChanged", &MusicToggleManager::ToggleValueChanged)
      .doc("Applies the toggle to the global volume, stores it and writes the preferences");
}

// The toggle is set first because the volume line reads the toggle, not the preference. With a
// toggle present, a stored 1 turns it on and gives volume 0.
void MusicToggleManager::create() {
  // Without notifying: reading the stored state must not write it back.
  if (toggle) toggle->setIsOnWithoutNotify(engine().prefs().getInt(kMuteKey) != 0);
  engine().app().audioVolume = toggle && toggle->isOn ? 0.0f : 1.0f;
}

// The key flips the widget alone. Volume and preference follow through ToggleValueChanged, so the
// toggle's onValueChanged has to be bound to it.
void MusicToggleManager::update() {
  if (toggle && engine().input().keyDown(pl::Key::M)) toggle->Invert();
}

void MusicToggleManager::ToggleValueChanged() {
  const bool muted = toggle && toggle->isOn;
  engine().app().audioVolume = muted ? 0.0f : 1.0f;
  pl::Preferences& prefs = engine().prefs();
  // Stored as a number, 1 for muted, which create() reads back as "not 0". The flush has to follow
  // setInt to include the new value.
  prefs.setInt(kMuteKey, muted ? 1 : 0);
  prefs.flush();
}

// [SECTION] Window and frame rate

void FullscreenSetter::describe(pl::Describe<FullscreenSetter>& d) {
  d.doc("Switches between full screen and a window");
  d.op("ToggleFullscreen", &FullscreenSetter::ToggleFullscreen).doc("Switches between full screen and a window");
}

// The platform brings the window in line with the flag after the frame.
void FullscreenSetter::ToggleFullscreen() { engine().app().fullScreen = !engine().app().fullScreen; }

void SetTargetFPS::describe(pl::Describe<SetTargetFPS>& d) {
  d.doc("Asks the host for a frame rate at creation");
  d.field("targetFPS", &SetTargetFPS::targetFPS).doc("Frame rate asked for").unit("frames/s");
}

// Written once, so a later change of targetFPS does not reach the host from here.
void SetTargetFPS::create() { engine().app().targetFrameRate = targetFPS; }

// [SECTION] Links

void OpenLinkButton::describe(pl::Describe<OpenLinkButton>& d) {
  d.doc("Holds a link address; pressing it opens nothing in this build");
  d.field("_linkUrl", &OpenLinkButton::_linkUrl).doc("The link address kept");
}

void OpenLinkButton::onPointerDown(const pl::PointerEvent&) {}

// [SECTION] Platform adjustments

void ChangeSpriteOnMobile::describe(pl::Describe<ChangeSpriteOnMobile>& d) {
  d.doc("Swaps its object's sprite on phones, at creation");
  d.field("targetMobileSprite", &ChangeSpriteOnMobile::targetMobileSprite)
      .doc("Image the object's SpriteRenderer or UIImage shows on phones");
}

void ChangeSpriteOnMobile::create() {
  // Desktops leave here and keep the sprite the scene gave them.
  if (!engine().app().isMobile) return;
  if (pl::SpriteRenderer* r = object().getComponent<pl::SpriteRenderer>()) r->sprite = targetMobileSprite;
}

void MobileDisabler::describe(pl::Describe<MobileDisabler>& d) {
  d.doc("Deactivates its object on phones, at creation");
}

// Happens once, so an object activated again later stays active; PlatformDisabler is the one that
// repeats its check.
void MobileDisabler::create() {
  if (engine().app().isMobile) object().setActive(false);
}

void PlatformDisabler::describe(pl::Describe<PlatformDisabler>& d) {
  d.doc("Deactivates its object on phones or on desktops, every frame");
  d.field("_disableOnMobile", &PlatformDisabler::_disableOnMobile).doc("Deactivated on phones");
  d.field("_disableOnDesktop", &PlatformDisabler::_disableOnDesktop).doc("Deactivated on desktops");
}

// Only ever deactivates: with both flags clear nothing happens, with both set the object goes off
// on either platform. On a desktop with just _disableOnMobile set, neither half of the condition
// holds.
void PlatformDisabler::Apply() {
  const bool mobile = engine().app().isMobile;
  if ((mobile && _disableOnMobile) || (!mobile && _disableOnDesktop)) object().setActive(false);
}

void DisableIfNotNewgrounds::describe(pl::Describe<DisableIfNotNewgrounds>& d) {
  d.doc("Destroys its object when the scene has no NGAPIManager");
}

// Looks once and destroys the whole object, not just this component, so an NGAPIManager that
// appears later does not bring it back.
void DisableIfNotNewgrounds::create() {
  if (!scene().findFirst<NGAPIManager>()) scene().destroy(&object());
}

}  // namespace game
