/*
 * Hands out the UI state of a given engine or of the current one, through the engine's modules.
 */
#include "engine/ui/UiContext.h"

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"

namespace pl {

UiContext::~UiContext() = default;

UiContext& UiContext::of(Engine& engine) { return engine.modules().get<UiContext>(); }

UiContext& UiContext::current(const char* call) { return currentContext<UiContext>(call); }

}  // namespace pl
