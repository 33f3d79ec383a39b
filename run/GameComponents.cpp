/*
 * Fills the component registry with the types that scenes can name, the engine's first and then
 * the game's run, effects and flow groups.
 */
#include "run/GameComponents.h"

#include "effects/EffectsComponents.h"
#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/EngineComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "run/BeatPump.h"
#include "run/DangerIndicators.h"
#include "run/GameStateManager.h"
#include "run/MaterialColorManager.h"
#include "run/PlayerClones.h"
#include "run/PlayerController.h"
#include "run/ProgressCheckTrigger.h"
#include "run/ScoreManager.h"
#include "run/TrackShape.h"
#include "ui/FlowComponents.h"

namespace game {

void registerGameComponents() {
  pl::registerEngineComponents();
  registerRunComponents();
  registerEffectsComponents();
  registerFlowComponents();
}

// The list also takes in one effect, the warp setter, which the run's state manager switches on
// and off.
void registerRunComponents() {
  auto& r = pl::ComponentRegistry::instance();
  // A named local lives until the function returns, so it spans the registrations below; an
  // unnamed temporary would be gone after this line.
  const pl::ComponentRegistry::Module module(r, "run");
  r.add<GameStateManager>();
  r.add<PlayerController>();
  r.add<ScoreManager>();
  r.add<ProgressCheckTrigger>();
  r.add<DangerIndicatorManager>();
  r.add<DangerIndicator>();
  r.add<BeatPump>();
  r.add<SetPlayerBeatSubdivisions>();
  r.add<PlayerCloneContainer>();
  r.add<PlayerClone>();
  r.add<MaterialColorManager>();
  r.add<TrackShape>();
  r.add<WarpPlaneMaterialPropertySetter>();
  r.addCheck("checkpoint rings", checkCheckpointRings);
}

}  // namespace game
