// The game. Parses the command line, picks the platform and runs the host's frames.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "RunnerOptions.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/InputScript.h"
#include "engine/core/StateDump.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/platform/PlatformInput.h"
#include "engine/platform/desktop/SdlWindow.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

#ifndef POLYLOOP_ASSET_DIR
#define POLYLOOP_ASSET_DIR "assets"
#endif

namespace {

bool writeDump(const pl::Engine& engine, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << pl::dumpState(engine).dump(2) << "\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "polyloop: cannot write the dump to %s\n", file.c_str());
    return false;
  }
  return true;
}

void registerAll() {
  pl::registerCoreComponents();
  pl::registerRenderComponents();
  pl::registerPhysics2DComponents();
}

void loadFirstScene(pl::Engine& engine, const pl::RunnerOptions& options) {
  engine.loadBuildList();
  const std::string first = options.scene.empty() ? (engine.buildList().empty() ? "" : engine.buildList().front()) : options.scene;
  if (first.empty()) throw pl::DataError("scenes/build.json: the build list is empty and no --scene was given");
  engine.loadSceneNow(first);
}

// Fixed frame duration, scripted input, an off-screen GL context when one can be made.
int runHeadless(pl::Engine& engine, const pl::RunnerOptions& options, const pl::InputScript& script) {
  std::string glError;
  auto gl = pl::HeadlessGLContext::create(options.width, options.height, &glError);
  if (!gl) pl::Graphics::setScreenSize(options.width, options.height);
  pl::installRenderer(engine);
  loadFirstScene(engine, options);
  while (!engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    script.feed(engine.time().frame + 1, engine.input());
    engine.step(options.dt);
  }
  if (!options.screenshotFile.empty()) {
    std::string error;
    if (!gl) {
      std::fprintf(stderr, "polyloop: --screenshot %s: no GL context could be made (%s), so there is no picture\n",
                   options.screenshotFile.c_str(), glError.c_str());
      return 1;
    }
    if (!pl::Graphics::saveScreenshot(options.screenshotFile, &error)) {
      std::fprintf(stderr, "polyloop: --screenshot %s: %s\n", options.screenshotFile.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}

// A real window: frames last as long as they take, input comes from the window.
int runDesktop(pl::Engine& engine, const pl::RunnerOptions& options, std::unique_ptr<pl::SdlWindow> window,
               const pl::InputScript& script) {
  engine.app().screenWidth = window->drawableWidth();
  engine.app().screenHeight = window->drawableHeight();
  pl::Graphics::setFullScreenHandler([&window, &engine](bool on) {
    window->setFullScreen(on);
    engine.app().fullScreen = window->fullScreen();
  });
  pl::installRenderer(engine);
  loadFirstScene(engine, options);
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  std::vector<pl::PlatformEvent> events;
  bool open = true;
  while (open && !engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    events.clear();
    window->pollEvents(events);
    open = pl::applyPlatformEvents(events, engine);
    script.feed(engine.time().frame + 1, engine.input());
    if (engine.app().fullScreen != window->fullScreen()) {
      window->setFullScreen(engine.app().fullScreen);
      engine.app().fullScreen = window->fullScreen();
    }
    const auto now = Clock::now();
    // A stalled frame (a dragged window, a breakpoint) counts as at most a third of a second.
    const float dt = std::min(std::chrono::duration<float>(now - last).count(), 1.0f / 3.0f);
    last = now;
    engine.step(dt > 0 ? dt : 1.0f / 1000.0f);
    window->present();
    if (engine.app().targetFrameRate > 0) {
      const auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / engine.app().targetFrameRate));
      std::this_thread::sleep_until(frameEnd);
    }
  }
  if (!options.screenshotFile.empty()) {
    std::string error;
    if (!pl::Graphics::saveScreenshot(options.screenshotFile, &error)) {
      std::fprintf(stderr, "polyloop: --screenshot %s: %s\n", options.screenshotFile.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}

int run(const pl::RunnerOptions& options) {
  registerAll();

  pl::EngineConfig config;
  config.assetDir = options.assetDir.empty() ? POLYLOOP_ASSET_DIR : options.assetDir;
  config.prefsPath = options.prefsFile ? *options.prefsFile : pl::Preferences::defaultPath();
  pl::Engine engine(config);
  engine.app().isMobile = options.mobile;
  engine.app().pageUrl = options.pageUrl;
  engine.app().screenWidth = options.width;
  engine.app().screenHeight = options.height;
  if (options.log) engine.log().setEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });

  pl::InputScript script;
  if (!options.inputFile.empty()) script = pl::InputScript::load(options.inputFile);

  int status = 0;
  if (options.headless) {
    status = runHeadless(engine, options, script);
  } else {
    pl::WindowConfig wc;
    wc.width = options.width;
    wc.height = options.height;
    std::string error;
    auto window = pl::SdlWindow::open(wc, &error);
    if (window) {
      status = runDesktop(engine, options, std::move(window), script);
    } else {
      std::fprintf(stderr, "polyloop: no window (%s); running headless\n", error.c_str());
      status = runHeadless(engine, options, script);
    }
  }

  std::printf("polyloop: ran %llu frames of %s (%.3f s of game time)%s; %zu objects\n",
              static_cast<unsigned long long>(engine.time().frame), engine.sceneName().c_str(), engine.time().clock,
              engine.app().quitRequested ? ", the game quit" : "", engine.scene().objectCount());
  if (!options.dumpFile.empty() && !writeDump(engine, options.dumpFile)) return 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  pl::RunnerOptions options;
  try {
    options = pl::parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "polyloop: %s\n%s", e.what(), pl::runnerUsage());
    return 2;
  }
  if (options.help) {
    std::printf("%s", pl::runnerUsage());
    return 0;
  }
  try {
    return run(options);
  } catch (const pl::DataError& e) {
    std::fprintf(stderr, "polyloop: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "polyloop: %s\n", e.what());
    return 1;
  }
}
