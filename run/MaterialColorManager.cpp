/*
 * Pushes targetColor into a material on each update, so a timeline that animates the field
 * recolours the material; while no material is set, nothing happens.
 */
#include "run/MaterialColorManager.h"

namespace game {

void MaterialColorManager::describe(pl::Describe<MaterialColorManager>& d) {
  d.doc("Writes a colour into a material's main colour every frame (animated per-level looks)");
  d.field("targetMaterial", &MaterialColorManager::targetMaterial)
      .optional()
      .doc("Material file whose _Color is set; none: nothing");
  d.field("targetColor", &MaterialColorManager::targetColor).doc("The colour written (animate it with a timeline)");
}

void MaterialColorManager::update() {
  if (targetMaterial) targetMaterial->setColor(targetColor);
}

}  // namespace game
