#include "effects/WarpPlaneMaterialPropertySetter.h"

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace game {

void WarpPlaneMaterialPropertySetter::describe(pl::Describe<WarpPlaneMaterialPropertySetter>& d) {
  d.field("targetInversionAmount", &WarpPlaneMaterialPropertySetter::targetInversionAmount);
  d.field("targetNoiseAmount", &WarpPlaneMaterialPropertySetter::targetNoiseAmount);
  d.field("targetNoiseScale", &WarpPlaneMaterialPropertySetter::targetNoiseScale);
  d.field("targetPsychedelicAmount", &WarpPlaneMaterialPropertySetter::targetPsychedelicAmount);
  d.field("targetPsychedelicScale", &WarpPlaneMaterialPropertySetter::targetPsychedelicScale);
  d.field("targetBlackColor", &WarpPlaneMaterialPropertySetter::targetBlackColor);
  d.field("targetWhiteColor", &WarpPlaneMaterialPropertySetter::targetWhiteColor);
  d.field("scaleFactor", &WarpPlaneMaterialPropertySetter::scaleFactor);
  d.op("UpdateMaterial", &WarpPlaneMaterialPropertySetter::UpdateMaterial);
}

void WarpPlaneMaterialPropertySetter::UpdateMaterial() {
  auto* renderer = object().getComponent<pl::SkinnedMeshRenderer>();
  materialTarget_ = renderer ? renderer->sharedMaterial() : nullptr;
}

void WarpPlaneMaterialPropertySetter::update() {
  pl::Material* m = materialTarget();
  if (!m) return;
  m->setFloat("_InversionAmount", targetInversionAmount);
  m->setFloat("_NoiseAmount", targetNoiseAmount);
  m->setFloat("_NoiseScale", targetNoiseScale);
  m->setFloat("_PsychedelicAmount", targetPsychedelicAmount);
  m->setFloat("_PsychedelicScale", targetPsychedelicScale);
  m->setColor("_BlackColor", targetBlackColor);
  m->setColor("_WhiteColor", targetWhiteColor);
  const pl::Vec3 scale = object().localScale();
  const float s = (scale.x + scale.y) * 0.5f + 4.0f;
  const float t = s + 2.0f * scaleFactor;
  m->setTextureScale("_MainTex", {t, t});
  m->setTextureOffset("_MainTex", {-(t - 1.0f) * 0.5f, -(t - 1.0f) * 0.5f});
}

void WarpPlaneMaterialPropertySetter::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::SkinnedMeshRenderer>(*this, "SkinnedMeshRenderer", "there is no material to set");
}

}  // namespace game
