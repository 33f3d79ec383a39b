/*
 * Adds the four screen-effect component types to the shared registry, all of them while a Module
 * object labelled "effects" is in scope.
 */
#include "effects/EffectsComponents.h"

#include "effects/KaleidoscopeEffect.h"
#include "effects/WarpManager.h"
#include "effects/WarpPlaneMesh.h"
#include "engine/core/ComponentRegistry.h"

namespace game {

void registerEffectsComponents() {
  auto& r = pl::ComponentRegistry::instance();
  const pl::ComponentRegistry::Module module(r, "effects");
  r.add<KaleidoscopeEffect>();
  r.add<KaleidoscopeIndieEffect>();
  r.add<WarpManager>();
  r.add<WarpPlaneMesh>();
}

}  // namespace game
