#pragma once
// Writes a colour into a material's main colour every frame (animated colours, per-level looks).
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace game {

class MaterialColorManager : public pl::Component {
  PL_COMPONENT(MaterialColorManager)

 public:
  pl::AssetRef<pl::Material> targetMaterial;
  pl::Color targetColor{0, 0, 0, 0};

  static void describe(pl::Describe<MaterialColorManager>& d);

 protected:
  void update() override;
};

}  // namespace game
