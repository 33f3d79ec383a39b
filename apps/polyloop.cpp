// The game. Parses the command line, picks the platform and runs the host's frames.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "RunnerOptions.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/InputScript.h"
#include "engine/core/StateDump.h"
#include "engine/core/components/CoreComponents.h"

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

int run(const pl::RunnerOptions& options) {
  pl::registerCoreComponents();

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

  if (!options.headless)
    std::fprintf(stderr, "polyloop: this build has no desktop window yet; running headless\n");
  if (!options.screenshotFile.empty()) {
    std::fprintf(stderr, "polyloop: --screenshot %s: this build has no renderer, so there is no picture to write\n",
                 options.screenshotFile.c_str());
    return 1;
  }

  engine.loadBuildList();
  const std::string first = options.scene.empty() ? (engine.buildList().empty() ? "" : engine.buildList().front()) : options.scene;
  if (first.empty()) throw pl::DataError("scenes/build.json: the build list is empty and no --scene was given");
  engine.loadSceneNow(first);

  while (!engine.app().quitRequested && (!options.frames || engine.time().frame < *options.frames)) {
    script.feed(engine.time().frame + 1, engine.input());
    engine.step(options.dt);
  }

  std::printf("polyloop: ran %llu frames of %s (%.3f s of game time)%s; %zu objects\n",
              static_cast<unsigned long long>(engine.time().frame), engine.sceneName().c_str(), engine.time().clock,
              engine.app().quitRequested ? ", the game quit" : "", engine.scene().objectCount());
  if (!options.dumpFile.empty() && !writeDump(engine, options.dumpFile)) return 1;
  return 0;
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
