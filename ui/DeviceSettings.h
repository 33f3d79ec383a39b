#pragma once
// Settings of the device and adjustments by platform. "Mobile" is what the host reports as a
// phone or tablet (AppServices::isMobile, the runner's --mobile); everything else is desktop.
//   MusicToggleManager     the persisted music mute ("MuteMusic": 1 muted, 0 not), M toggles it
//   FullscreenSetter       switches between full screen and a window
//   SetTargetFPS           asks the host for a frame rate at creation
//   OpenLinkButton         holds a link address; pressing it does nothing in this build
//   ChangeSpriteOnMobile   swaps its object's sprite on phones
//   MobileDisabler         deactivates its object on phones, at creation
//   PlatformDisabler       deactivates its object on phones or on desktops, every frame
//   DisableIfNotNewgrounds destroys its object when no Newgrounds service is loaded
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
#include "engine/render/Texture.h"
#include "engine/ui/PointerEvents.h"

namespace pl {
class Toggle;
}

namespace game {

class MusicToggleManager : public pl::Component {
  PL_COMPONENT(MusicToggleManager)

 public:
  pl::Ref<pl::Toggle> toggle;  // on = muted; bind its onValueChanged to ToggleValueChanged

  static void describe(pl::Describe<MusicToggleManager>& d);

  // Applies the toggle to the global volume, stores it and flushes the preferences.
  void ToggleValueChanged();

  static constexpr const char* kMuteKey = "MuteMusic";

 protected:
  void create() override;
  void update() override;
};

class FullscreenSetter : public pl::Component {
  PL_COMPONENT(FullscreenSetter)

 public:
  static void describe(pl::Describe<FullscreenSetter>& d);
  void ToggleFullscreen();
};

class SetTargetFPS : public pl::Component {
  PL_COMPONENT(SetTargetFPS)

 public:
  int targetFPS = 120;

  static void describe(pl::Describe<SetTargetFPS>& d);

 protected:
  void create() override;
};

// The link is kept as data only: nothing here opens an address.
class OpenLinkButton : public pl::Component, public pl::PointerDownHandler {
  PL_COMPONENT(OpenLinkButton)

 public:
  std::string _linkUrl;

  static void describe(pl::Describe<OpenLinkButton>& d);
  void onPointerDown(const pl::PointerEvent& event) override;
};

class ChangeSpriteOnMobile : public pl::Component {
  PL_COMPONENT(ChangeSpriteOnMobile)

 public:
  pl::AssetRef<pl::Texture2D> targetMobileSprite;

  static void describe(pl::Describe<ChangeSpriteOnMobile>& d);

 protected:
  void create() override;
};

class MobileDisabler : public pl::Component {
  PL_COMPONENT(MobileDisabler)

 public:
  static void describe(pl::Describe<MobileDisabler>& d);

 protected:
  void create() override;
};

// Checked every frame as well as at creation: a panel that activates its children again before
// showing does not bring back an object that does not belong on this platform.
class PlatformDisabler : public pl::Component {
  PL_COMPONENT(PlatformDisabler)

 public:
  bool _disableOnMobile = false;
  bool _disableOnDesktop = false;

  static void describe(pl::Describe<PlatformDisabler>& d);

 protected:
  void create() override { Apply(); }
  void update() override { Apply(); }

 private:
  void Apply();
};

class DisableIfNotNewgrounds : public pl::Component {
  PL_COMPONENT(DisableIfNotNewgrounds)

 public:
  static void describe(pl::Describe<DisableIfNotNewgrounds>& d);

 protected:
  void create() override;
};

}  // namespace game
