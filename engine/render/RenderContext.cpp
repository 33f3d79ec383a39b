/*
 * Sets up the renderer's per-engine state with default asset folders and a white 1x1 texture, and
 * finds that state for the current engine. current creates it when needed and throws without an
 * engine, while find does neither and returns null.
 */
#include "engine/render/RenderContext.h"

#include <string>

#include "engine/core/CurrentContext.h"
#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

namespace pl {

// The folders the build knows; installRenderer points them at the engine's assets.
RenderContext::RenderContext()
    : assetRoot(
#ifdef POLYLOOP_DEFAULT_ASSET_DIR
          POLYLOOP_DEFAULT_ASSET_DIR
#else
          "assets"
#endif
          ),
      white(std::make_shared<Texture2D>(1, 1, Color32{255, 255, 255, 255})) {
  shaders.directory = assetRoot + "/shaders";
  fonts.directory =
#ifdef POLYLOOP_BUILD_FONT_DIR
      POLYLOOP_BUILD_FONT_DIR;
#else
      "assets/fonts";
#endif
}

RenderContext::~RenderContext() = default;

RenderContext::ImmediateDraw::~ImmediateDraw() {
  // A vertex array name means something only in the GL context that made it. After a context
  // change the same number could belong to another object, so it is left alone.
  if (va.vao && generation == gl::contextGeneration()) gl::deleteVertexArray(va);
}

RenderContext& RenderContext::current(const char* owner, const char* function) {
  if (Engine* engine = Engine::current()) return engine->modules().get<RenderContext>();
  const std::string call = std::string(owner) + (function ? std::string("::") + function : std::string());
  return currentContext<RenderContext>(call.c_str());  // throws, naming the call
}

RenderContext* RenderContext::find() {
  Engine* engine = Engine::current();
  return engine ? engine->modules().find<RenderContext>() : nullptr;
}

}  // namespace pl
