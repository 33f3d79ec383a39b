#include "engine/platform/headless/HeadlessRun.h"

#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

namespace pl {

HeadlessResult runHeadless(Engine& engine, const HeadlessOptions& options) {
  const Engine::Scope bound(engine);  // the context and its renderer belong to this engine
  HeadlessResult result;
  std::string why;
  // The context lives for the whole run; without one the renderer stays on its null device.
  auto gl = HeadlessGLContext::create(options.width, options.height, &why);
  result.hadGL = gl != nullptr;
  result.device = gl ? gl->description() : why;
  if (!gl) Graphics::setScreenSize(options.width, options.height);
  installRenderer(engine);
  engine.app().isMobile = options.mobile;
  engine.app().screenWidth = options.width;
  engine.app().screenHeight = options.height;
  if (options.load) options.load();
  while (!engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    const std::uint64_t frame = engine.time().frame + 1;
    if (options.input) options.input->feed(frame, engine.input());
    // A recorded run's frames last what they lasted then; past the recording, or without one, dt.
    const std::optional<float> recorded = options.input ? options.input->duration(frame) : std::nullopt;
    engine.step(recorded ? *recorded : options.dt);
    if (options.afterFrame) {
      result.error = options.afterFrame();
      if (!result.error.empty()) {
        result.ok = false;
        return result;
      }
    }
  }
  if (!options.screenshot.empty() && !Graphics::saveScreenshot(options.screenshot, &result.error)) {
    if (!gl) result.error += " (" + why + ")";
    result.ok = false;
  }
  return result;
}

}  // namespace pl
