#include "run/MaterialColorManager.h"

namespace game {

void MaterialColorManager::describe(pl::Describe<MaterialColorManager>& d) {
  d.field("targetMaterial", &MaterialColorManager::targetMaterial).optional();
  d.field("targetColor", &MaterialColorManager::targetColor);
}

void MaterialColorManager::update() {
  if (targetMaterial) targetMaterial->setColor(targetColor);
}

}  // namespace game
