#include "engine/platform/desktop/DesktopRun.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/devtools/HotReload.h"
#include "engine/devtools/Inspector.h"
#include "engine/platform/PlatformInput.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

namespace pl {
namespace {

constexpr const char* kWidthKey = "WindowWidth";
constexpr const char* kHeightKey = "WindowHeight";
constexpr const char* kFullScreenKey = "FullScreen";
constexpr int kMaxStoredSide = 16384;  // points; anything larger is not a window we opened

// The configuration with the store's window applied; a stored size out of range is ignored.
WindowConfig storedWindow(const Preferences& prefs, WindowConfig config, bool useSize) {
  if (useSize && prefs.hasKey(kWidthKey) && prefs.hasKey(kHeightKey)) {
    const int w = prefs.getInt(kWidthKey), h = prefs.getInt(kHeightKey);
    if (w >= 1 && w <= kMaxStoredSide && h >= 1 && h <= kMaxStoredSide) {
      config.width = w;
      config.height = h;
    } else {
      warn(prefs.path() + ": the stored window size " + std::to_string(w) + "x" + std::to_string(h) + " is not 1 to " +
           std::to_string(kMaxStoredSide) + " points a side; opening at " + std::to_string(config.width) + "x" +
           std::to_string(config.height));
    }
  }
  if (prefs.hasKey(kFullScreenKey)) config.fullScreen = prefs.getInt(kFullScreenKey) != 0;
  return config;
}

// Stores what changed since the window opened (or last stored): the size only while windowed, so
// leaving full screen comes back to the window the user had.
class WindowMemory {
 public:
  explicit WindowMemory(const WindowConfig& opened)
      : width_(opened.width), height_(opened.height), fullScreen_(opened.fullScreen) {}
  void update(const SdlWindow& window, Preferences& prefs) {
    if (window.fullScreen() != fullScreen_) {
      fullScreen_ = window.fullScreen();
      prefs.setInt(kFullScreenKey, fullScreen_ ? 1 : 0);
      changed_ = true;
    }
    if (fullScreen_) return;
    int w = 0, h = 0;
    window.windowSize(w, h);
    if (w < 1 || h < 1 || (w == width_ && h == height_)) return;
    width_ = w;
    height_ = h;
    prefs.setInt(kWidthKey, w);
    prefs.setInt(kHeightKey, h);
    changed_ = true;
  }
  bool changed() const { return changed_; }

 private:
  int width_, height_;
  bool fullScreen_;
  bool changed_ = false;
};

}  // namespace

DesktopResult runDesktop(Engine& engine, const DesktopOptions& options) {
  const Engine::Scope bound(engine);  // the window and its renderer belong to this engine
  DesktopResult result;
  const WindowConfig config =
      options.rememberWindow ? storedWindow(engine.prefs(), options.window, options.useStoredSize) : options.window;
  auto window = SdlWindow::open(config, &result.error);
  if (!window) return result;
  result.opened = true;
  engine.app().fullScreen = window->fullScreen();
  // The stored size may differ from the size the runner asked for: the game sees the window's.
  engine.app().screenWidth = window->drawableWidth();
  engine.app().screenHeight = window->drawableHeight();
  WindowMemory memory(config);
  installRenderer(engine);
  if (options.load) options.load();
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  std::optional<HotReload> hotReload;
  if (options.hotReload) hotReload.emplace(engine);
  std::optional<Inspector> inspector;
  if (options.inspector) inspector.emplace(engine);
  std::vector<PlatformEvent> events;
  while (!engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    events.clear();
    window->pollEvents(events);
    // Events queued earlier and carried into this frame are already recorded.
    const std::size_t carried = engine.input().queued().size();
    if (!applyPlatformEvents(events, engine)) break;
    const std::uint64_t frame = engine.time().frame + 1;
    if (options.input) options.input->feed(frame, engine.input());
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = std::min(static_cast<float>(static_cast<double>(now - last) / freq), 0.1f);
    if (!(dt > 0.0f)) dt = 1.0f / 60.0f;
    last = now;
    if (options.record) {
      const std::vector<InputEvent>& queued = engine.input().queued();
      for (std::size_t i = carried; i < queued.size(); ++i) options.record->record(frame, queued[i]);
      options.record->recordDuration(dt);
    }
    engine.step(dt);
    if (options.afterFrame) {
      result.error = options.afterFrame();
      if (!result.error.empty()) break;
    }
    if (hotReload) hotReload->update(static_cast<double>(SDL_GetPerformanceCounter()) / freq);
    if (inspector) inspector->update();
    // The game asks for full screen through the app services; the window follows after the frame.
    if (engine.app().fullScreen != window->fullScreen()) window->setFullScreen(engine.app().fullScreen);
    if (options.rememberWindow) memory.update(*window, engine.prefs());
    window->present();
    // Without vsync a target frame rate paces the loop; with it the swap already waits.
    if (!options.window.vsync && engine.app().targetFrameRate > 0) {
      const double frame = 1.0 / engine.app().targetFrameRate;
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
      if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000.0));
    }
  }
  result.ok = result.error.empty() &&
              (options.screenshot.empty() || Graphics::saveScreenshot(options.screenshot, &result.error));
  // A store that cannot be written has already warned; the window's size is not worth failing for.
  if (memory.changed()) engine.prefs().flush();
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
