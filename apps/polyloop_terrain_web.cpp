// The terrain scene in a web page, threaded: the page shell (web/terrain.html) loads this with
// the assets preloaded at /assets. Chunk generation runs on the browser workers of the pool that
// the runtime starts before main; the streaming manager is held to POLYLOOP_CHUNK_WORKERS threads
// alive at once, fewer than the pool holds, since a thread the pool cannot take would wait for a
// worker that only starts once the main thread yields to the browser.
#include <cstdio>
#include <exception>
#include <string>

#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/platform/web/WebPage.h"
#include "engine/platform/web/WebRun.h"
#include "engine/ui/UiSystem.h"
#include "voxel/scene/VoxelComponents.h"

#ifndef POLYLOOP_CHUNK_WORKERS
#error "POLYLOOP_CHUNK_WORKERS: the chunk workers the pre-started pool (-sPTHREAD_POOL_SIZE) holds"
#endif

int main() {
  pl::registerEngineComponents();
  VoxelEngine::registerVoxelComponents();
  pl::EngineConfig config;
  config.assetDir = "/assets";
  // The page's frames call into these after main returns: they live as long as the page.
  auto* engine = new pl::Engine(config);
  engine->app().isMobile = pl::browserIsMobile();
  engine->app().pageUrl = pl::browserPageUrl();
  engine->app().workerThreadLimit = POLYLOOP_CHUNK_WORKERS;
  engine->log().setEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  pl::usePageStorage(*engine);
  new pl::BrowserPage(*engine);
  pl::exposeStateDump(*engine);

  pl::WebOptions options;
  options.load = [engine] {
    pl::installUi();
    engine->loadSceneNow(engine->assetPath("scenes/VoxelScene.json"));
  };
  std::string error;
  try {
    if (!pl::runWeb(*engine, options, &error)) {
      pl::reportPageFailure("polyloop-terrain: " + error);
      return 1;
    }
  } catch (const std::exception& e) {
    pl::reportPageFailure(std::string("polyloop-terrain: ") + e.what());
    return 2;
  }
  return 0;
}
