#include "engine/platform/desktop/DesktopRun.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/platform/PlatformInput.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

namespace pl {

DesktopResult runDesktop(Engine& engine, const DesktopOptions& options) {
  DesktopResult result;
  auto window = SdlWindow::open(options.window, &result.error);
  if (!window) return result;
  result.opened = true;
  installRenderer(engine);
  if (options.load) options.load();
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  std::vector<PlatformEvent> events;
  while (!engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    events.clear();
    window->pollEvents(events);
    if (!applyPlatformEvents(events, engine)) break;
    if (options.input) options.input->feed(engine.time().frame + 1, engine.input());
    const Uint64 now = SDL_GetPerformanceCounter();
    const float dt = std::min(static_cast<float>(static_cast<double>(now - last) / freq), 0.1f);
    last = now;
    engine.step(dt > 0.0f ? dt : 1.0f / 60.0f);
    // The game asks for full screen through the app services; the window follows after the frame.
    if (engine.app().fullScreen != window->fullScreen()) window->setFullScreen(engine.app().fullScreen);
    window->present();
    // Without vsync a target frame rate paces the loop; with it the swap already waits.
    if (!options.window.vsync && engine.app().targetFrameRate > 0) {
      const double frame = 1.0 / engine.app().targetFrameRate;
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
      if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000.0));
    }
  }
  result.ok = options.screenshot.empty() || Graphics::saveScreenshot(options.screenshot, &result.error);
  return result;
}

bool runDesktop(Engine& engine, const WindowConfig& config, std::string* error) {
  DesktopOptions options;
  options.window = config;
  const DesktopResult r = runDesktop(engine, options);
  if (!r.opened && error) *error = r.error;
  return r.opened;
}

}  // namespace pl
