#include "engine/render/RenderContext.h"

#include <stdexcept>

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
  if (va.vao && generation == gl::contextGeneration()) gl::deleteVertexArray(va);
}

RenderContext& RenderContext::current(const char* owner, const char* function) {
  Engine* engine = Engine::current();
  if (!engine)
    throw std::logic_error(std::string(owner) + (function ? std::string("::") + function : std::string()) +
                           ": no current engine (the renderer's state belongs to one; make an Engine first)");
  return engine->modules().get<RenderContext>();
}

RenderContext* RenderContext::find() {
  Engine* engine = Engine::current();
  return engine ? engine->modules().find<RenderContext>() : nullptr;
}

}  // namespace pl
