/*
 * Feeds a set of fields into a material's shader properties. UpdateMaterial picks the material
 * from the skinned-mesh renderer on the same object, and update then writes the amounts, colours
 * and texture transform to it. The material is looked up in UpdateMaterial and not per frame, so
 * that call has to be repeated after the renderer is given another material.
 */
#include "effects/WarpPlaneMaterialPropertySetter.h"

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace game {

void WarpPlaneMaterialPropertySetter::describe(pl::Describe<WarpPlaneMaterialPropertySetter>& d) {
  d.doc(
      "While enabled (during a run), copies its fields, which the run's timeline animates, into the warp material every frame");
  d.field("targetInversionAmount", &WarpPlaneMaterialPropertySetter::targetInversionAmount)
      .doc("_InversionAmount: how far the picture turns to its complement")
      .unit("0-1");
  d.field("targetNoiseAmount", &WarpPlaneMaterialPropertySetter::targetNoiseAmount)
      .doc("_NoiseAmount: strength of the noise over the picture");
  d.field("targetNoiseScale", &WarpPlaneMaterialPropertySetter::targetNoiseScale)
      .doc("_NoiseScale: scale of that noise");
  d.field("targetPsychedelicAmount", &WarpPlaneMaterialPropertySetter::targetPsychedelicAmount)
      .doc("_PsychedelicAmount: strength of the colour cycling");
  d.field("targetPsychedelicScale", &WarpPlaneMaterialPropertySetter::targetPsychedelicScale)
      .doc("_PsychedelicScale: scale of the colour cycling");
  d.field("targetBlackColor", &WarpPlaneMaterialPropertySetter::targetBlackColor)
      .doc("_BlackColor: what black in the picture becomes");
  d.field("targetWhiteColor", &WarpPlaneMaterialPropertySetter::targetWhiteColor)
      .doc("_WhiteColor: what white in the picture becomes");
  d.field("scaleFactor", &WarpPlaneMaterialPropertySetter::scaleFactor)
      .doc("Zoom of the view image: tiling is the plane's mean x, y scale + 4 + 2 × scaleFactor, about the centre");
  d.op("UpdateMaterial", &WarpPlaneMaterialPropertySetter::UpdateMaterial)
      .doc("Targets the current material of the skinned-mesh renderer on this object");
}

void WarpPlaneMaterialPropertySetter::UpdateMaterial() {
  auto* renderer = object().getComponent<pl::SkinnedMeshRenderer>();
  // Takes the renderer's material itself and makes no copy, so the writes reach what the renderer
  // draws with. Without a renderer the target becomes null and update does nothing.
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
  // With a plane scale of (2, 1), s is 1.5 + 4 = 5.5, and a scaleFactor of 0.25 makes t = 6. A
  // larger t fits more repeats on the plane, so the picture looks smaller.
  const float t = s + 2.0f * scaleFactor;
  m->setTextureScale("_MainTex", {t, t});
  // Keeps the middle of the picture fixed while the tiling changes: for t = 6 the offset is -2.5,
  // and coordinate 0.5 maps to 0.5 * 6 - 2.5 = 0.5.
  m->setTextureOffset("_MainTex", {-(t - 1.0f) * 0.5f, -(t - 1.0f) * 0.5f});
}

void WarpPlaneMaterialPropertySetter::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::SkinnedMeshRenderer>(*this, "SkinnedMeshRenderer", "there is no material to set");
}

}  // namespace game
