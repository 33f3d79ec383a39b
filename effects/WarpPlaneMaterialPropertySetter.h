#pragma once
// Sits on the warp plane beside its skinned-mesh renderer. While enabled (during a run) it copies
// its own fields, which the run's timeline animates, into the warp material every frame.
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace pl {
class Material;
}

namespace game {

class WarpPlaneMaterialPropertySetter : public pl::Component {
  PL_COMPONENT(WarpPlaneMaterialPropertySetter)

 public:
  float targetInversionAmount = 0.0f;
  float targetNoiseAmount = 0.0f;
  float targetNoiseScale = 0.0f;
  float targetPsychedelicAmount = 0.0f;
  float targetPsychedelicScale = 0.0f;
  pl::Color targetBlackColor{0, 0, 0, 0};
  pl::Color targetWhiteColor{0, 0, 0, 0};
  float scaleFactor = 1.0f;

  static void describe(pl::Describe<WarpPlaneMaterialPropertySetter>& d);

  // Targets the current shared material of the skinned-mesh renderer on this object.
  void UpdateMaterial();
  pl::Material* materialTarget() const { return materialTarget_.lock().get(); }

  void check(pl::SceneCheck& check) const override;

 protected:
  void update() override;

 private:
  // Weak: the renderer owns the material; a replaced material is not kept alive here.
  std::weak_ptr<pl::Material> materialTarget_;
};

}  // namespace game
