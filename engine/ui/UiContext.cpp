#include "engine/ui/UiContext.h"

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace pl {

UiContext::~UiContext() {
  for (int id : overlays) removeRenderOverlay(id);
}

UiContext& UiContext::of(Engine& engine) { return engine.modules().get<UiContext>(); }

UiContext& UiContext::current(const char* call) { return currentContext<UiContext>(call); }

}  // namespace pl
