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
  d.field("toggle", &MusicToggleManager::toggle);
  d.op("ToggleValueChanged", &MusicToggleManager::ToggleValueChanged);
}

void MusicToggleManager::create() {
  // Without notifying: reading the stored state must not write it back.
  if (toggle) toggle->setIsOnWithoutNotify(engine().prefs().getInt(kMuteKey) != 0);
  engine().app().audioVolume = toggle && toggle->isOn ? 0.0f : 1.0f;
}

void MusicToggleManager::update() {
  if (toggle && engine().input().keyDown(pl::Key::M)) toggle->Invert();
}

void MusicToggleManager::ToggleValueChanged() {
  const bool muted = toggle && toggle->isOn;
  engine().app().audioVolume = muted ? 0.0f : 1.0f;
  pl::Preferences& prefs = engine().prefs();
  prefs.setInt(kMuteKey, muted ? 1 : 0);
  prefs.flush();
}

// [SECTION] Window and frame rate

void FullscreenSetter::describe(pl::Describe<FullscreenSetter>& d) {
  d.op("ToggleFullscreen", &FullscreenSetter::ToggleFullscreen);
}

// The platform brings the window in line with the flag after the frame.
void FullscreenSetter::ToggleFullscreen() { engine().app().fullScreen = !engine().app().fullScreen; }

void SetTargetFPS::describe(pl::Describe<SetTargetFPS>& d) { d.field("targetFPS", &SetTargetFPS::targetFPS); }

void SetTargetFPS::create() { engine().app().targetFrameRate = targetFPS; }

// [SECTION] Links

void OpenLinkButton::describe(pl::Describe<OpenLinkButton>& d) { d.field("_linkUrl", &OpenLinkButton::_linkUrl); }

void OpenLinkButton::onPointerDown(const pl::PointerEvent&) {}

// [SECTION] Platform adjustments

void ChangeSpriteOnMobile::describe(pl::Describe<ChangeSpriteOnMobile>& d) {
  d.field("targetMobileSprite", &ChangeSpriteOnMobile::targetMobileSprite);
}

void ChangeSpriteOnMobile::create() {
  if (!engine().app().isMobile) return;
  if (pl::SpriteRenderer* r = object().getComponent<pl::SpriteRenderer>()) r->sprite = targetMobileSprite;
}

void MobileDisabler::describe(pl::Describe<MobileDisabler>&) {}

void MobileDisabler::create() {
  if (engine().app().isMobile) object().setActive(false);
}

void PlatformDisabler::describe(pl::Describe<PlatformDisabler>& d) {
  d.field("_disableOnMobile", &PlatformDisabler::_disableOnMobile);
  d.field("_disableOnDesktop", &PlatformDisabler::_disableOnDesktop);
}

void PlatformDisabler::Apply() {
  const bool mobile = engine().app().isMobile;
  if ((mobile && _disableOnMobile) || (!mobile && _disableOnDesktop)) object().setActive(false);
}

void DisableIfNotNewgrounds::describe(pl::Describe<DisableIfNotNewgrounds>&) {}

void DisableIfNotNewgrounds::create() {
  if (!scene().findFirst<NGAPIManager>()) scene().destroy(&object());
}

}  // namespace game
