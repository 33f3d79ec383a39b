/*
 * Enters the panel, scene-flow, device, layout and portal component types in the shared component
 * registry, under the module name "ui".
 */
#include "ui/FlowComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/DeviceSettings.h"
#include "ui/LabelPop.h"
#include "ui/LevelChoiceButtons.h"
#include "ui/PortalServices.h"
#include "ui/ScreenLayout.h"
#include "ui/SceneFlow.h"
#include "ui/UIShowHide.h"

namespace game {

// A new component type of this module needs its own add line here and its header included above,
// since the template is instantiated with the full class.
void registerFlowComponents() {
  auto& r = pl::ComponentRegistry::instance();
  const pl::ComponentRegistry::Module module(r, "ui");
  r.add<UIShowHide>();
  r.add<ShowHideOnPlaying>();
  r.add<SceneLoader>();
  r.add<SplashScreenLoadScene>();
  r.add<ClickOrSpaceToContinue>();
  r.add<MusicToggleManager>();
  r.add<FullscreenSetter>();
  r.add<SetTargetFPS>();
  r.add<OpenLinkButton>();
  r.add<ChangeSpriteOnMobile>();
  r.add<MobileDisabler>();
  r.add<PlatformDisabler>();
  r.add<DisableIfNotNewgrounds>();
  r.add<CameraSizeOnMobile>();
  r.add<SquareCameraRect>();
  r.add<PhoneLayout>();
  r.add<LevelChoiceButtons>();
  r.add<LabelPop>();
  r.add<KongregateAPIManager>();
  r.add<NGAPIManager>();
}

}  // namespace game
