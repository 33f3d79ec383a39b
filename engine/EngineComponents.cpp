/*
 * Runs the registration of each engine module in turn, so a new module joins the shared set by
 * gaining a call here.
 */
#include "engine/EngineComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace pl {

void registerEngineComponents() {
  registerCoreComponents();
  registerRenderComponents();
  registerPhysics2DComponents();
  registerAnimComponents();
  registerAudioComponents();
  registerUiComponents();
}

}  // namespace pl
