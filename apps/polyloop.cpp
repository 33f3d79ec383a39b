// The game. Parses the command line, picks the platform and runs the host's frames.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AssetLocation.h"
#include "RunnerOptions.h"
#include "SceneFileCheck.h"
#include "engine/DataReference.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/FileWrite.h"
#include "engine/core/InputScript.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/StateDump.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavFile.h"
#include "engine/platform/desktop/DesktopRun.h"
#include "engine/platform/headless/HeadlessRun.h"
#include "engine/render/Graphics.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "voxel/scene/VoxelComponents.h"

namespace {

// "" when written, else why not.
std::string writeDump(const pl::Engine& engine, const std::string& file) {
  std::string why;
  if (!pl::replaceFile(file, pl::dumpState(engine).dump(2) + "\n", &why))
    return "cannot write the dump to " + file + ": " + why;
  return "";
}

// After each frame: the dump and screenshot of the frame when --dump-at or --screenshot-at asked
// for it. "" when done (or nothing was asked), else why not.
std::string captureFrame(const pl::Engine& engine, const pl::RunnerOptions& options) {
  const std::uint64_t frame = engine.time().frame;
  // The search needs the frame lists in ascending order; in an unsorted list a requested frame
  // could be passed over. missedCapture leans on the same order when it takes back() as the latest
  // request.
  if (std::binary_search(options.dumpAt.begin(), options.dumpAt.end(), frame)) {
    const std::string why = writeDump(engine, pl::frameFileName(options.dumpFile, "dump.json", frame));
    // A failed dump returns here, so when both captures are due on one frame the screenshot is not
    // attempted.
    if (!why.empty()) return "--dump-at " + std::to_string(frame) + ": " + why;
  }
  if (std::binary_search(options.screenshotAt.begin(), options.screenshotAt.end(), frame)) {
    std::string why;
    if (!pl::Graphics::saveScreenshot(pl::frameFileName(options.screenshotFile, "screenshot.png", frame), &why))
      return "--screenshot-at " + std::to_string(frame) + ": " + why;
  }
  return "";
}

// A capture the run ended before (the game quit first) is a failure, not a silent skip.
std::string missedCapture(const pl::Engine& engine, const pl::RunnerOptions& options) {
  // The run's last frame is compared with the latest request in each list. With dumps asked for at
  // 10 and 500 and a run that ends at frame 300, 500 > 300 and the message names 500. Dumps are
  // looked at first, so if both lists were cut short just the dump is reported.
  const std::uint64_t last = engine.time().frame;
  for (const auto& [name, at] : {std::pair{"--dump-at", &options.dumpAt}, {"--screenshot-at", &options.screenshotAt}})
    if (!at->empty() && at->back() > last)
      return std::string("nothing captured for ") + name + " " + std::to_string(at->back()) +
             ": the run ended at frame " + std::to_string(last);
  return "";
}

// The game's scenes and the terrain's: the runner plays both.
void registerAll() {
  // Has to come before a scene is loaded or the registry is described. run() and the schema branch
  // in main each call it on their own path, so one process registers once.
  game::registerGameComponents();
  VoxelEngine::registerVoxelComponents();
}

void loadFirstScene(pl::Engine& engine, const pl::RunnerOptions& options) {
  engine.loadBuildList();
  // A scene from the command line wins over the build list, whose first entry is the default. With
  // neither, the name stays empty and the DataError below becomes exit status 2 in main.
  const std::string first =
      options.scene.empty() ? (engine.buildList().empty() ? "" : engine.buildList().front()) : options.scene;
  if (first.empty()) throw pl::DataError("scenes/build.json: the build list is empty and no --scene was given");
  engine.loadSceneNow(first);
}

// Sets up the engine, plays in a window or headless, then writes the requested files. Returns 0 on
// success and 1 when a step failed; exceptions are left to main, which picks the status for them.
int run(const pl::RunnerOptions& options) {
  registerAll();

  pl::EngineConfig config;
  config.assetDir = options.assetDir.empty() ? pl::defaultAssetDir() : options.assetDir;
  // A check runs nothing, so it keeps its preferences in memory.
  if (options.prefsFile) config.prefsPath = *options.prefsFile;
  else if (!options.check) config.prefsPath = pl::Preferences::defaultPath();
  // The engine is built from config, so the asset folder and preferences path must be settled
  // above this line.
  pl::Engine engine(config);
  // A check ends here, before the input script, the audio and either platform are set up; its
  // result is the exit status.
  if (options.check) return pl::checkSceneFiles(engine, options.checkPaths, stdout, stderr);
  engine.app().isMobile = options.mobile;
  engine.app().pageUrl = options.pageUrl;
  engine.app().screenWidth = options.width;
  engine.app().screenHeight = options.height;
  if (options.log) {
    engine.log().setEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    engine.setLoadCheck([](const pl::CheckFinding& f) { std::printf("warning: %s\n", f.text().c_str()); });
  }

  pl::InputScript script;
  if (!options.inputFile.empty()) script = pl::InputScript::load(options.inputFile);

  // Headless runs never open the sound device; the volume is still kept and dumped.
  pl::AudioConfig audioConfig;
  audioConfig.openDevice = !options.headless;
  audioConfig.capture = !options.audioOutFile.empty();
  audioConfig.captureSeconds = pl::kMaxAudioOutSeconds;
  // The frame service below holds a reference to this object, so it must outlive the frames of
  // both platforms. Its captured sound is also read after the run, for the WAV file.
  pl::AudioSystem audio(audioConfig);
  engine.addFrameService([&audio](pl::Engine& e) { audio.update(e); });

  // The platform installs the renderer, then calls this: the UI draws on top of its frame.
  const auto load = [&engine, &options] {
    pl::installUi();
    loadFirstScene(engine, options);
  };
  // A failure during the run is remembered here instead of returned, so that the summary and the
  // output files still follow.
  int status = 0;
  bool ranDesktop = false;
  // Declared outside the window branch because the desktop run gets a pointer to it and the file
  // is written from it at the very end.
  pl::InputScript recording;
  if (!options.headless) {
    pl::DesktopOptions desktop;
    desktop.window.width = options.width;
    desktop.window.height = options.height;
    desktop.frames = options.frames;
    desktop.input = &script;
    desktop.record = options.recordFile.empty() ? nullptr : &recording;
    desktop.rememberWindow = true;
    // A size given on the command line takes precedence over the remembered one.
    desktop.useStoredSize = !options.sizeGiven;
    desktop.screenshot = options.screenshotFile;
    desktop.load = load;
    desktop.hotReload = true;
    desktop.inspector = true;
    desktop.afterFrame = [&] { return captureFrame(engine, options); };
    const pl::DesktopResult r = pl::runDesktop(engine, desktop);
    // Whether a window opened decides what follows, not whether the run went well. No window means
    // a headless run with the status still 0; a window whose run failed sets status 1 and is not
    // played again headless.
    ranDesktop = r.opened;
    if (!r.opened) std::fprintf(stderr, "polyloop: no window (%s); running headless\n", r.error.c_str());
    else if (!r.ok) {
      std::fprintf(stderr, "polyloop: %s\n", r.error.c_str());
      status = 1;
    }
    // The headless fallback still runs after this, but the exit status is already 1 because the
    // requested recording cannot be made.
    if (!options.recordFile.empty() && !r.opened) {
      std::fprintf(stderr, "polyloop: nothing recorded to %s: --record needs a window\n", options.recordFile.c_str());
      status = 1;
    }
  }
  // Reached both with --headless and when the window could not be opened.
  if (!ranDesktop) {
    pl::HeadlessOptions headless;
    headless.frames = options.frames;
    headless.dt = options.dt;
    headless.width = options.width;
    headless.height = options.height;
    headless.input = script;
    headless.screenshot = options.screenshotFile;
    headless.mobile = options.mobile;
    headless.load = load;
    headless.afterFrame = [&] { return captureFrame(engine, options); };
    const pl::HeadlessResult r = pl::runHeadless(engine, headless);
    if (!r.ok) {
      std::fprintf(stderr, "polyloop: %s\n", r.error.c_str());
      status = 1;
    }
  }

  // The cast makes the frame number match %llu on platforms where the 64-bit type is a plain
  // unsigned long.
  std::printf("polyloop: ran %llu frames of %s (%.3f s of game time)%s; %zu objects\n",
              static_cast<unsigned long long>(engine.time().frame), engine.sceneName().c_str(), engine.time().clock,
              engine.app().quitRequested ? ", the game quit" : "", engine.scene().objectCount());
  // Reported just when nothing failed before: a run that stopped on an error has already printed
  // its cause.
  if (const std::string missed = missedCapture(engine, options); status == 0 && !missed.empty()) {
    std::fprintf(stderr, "polyloop: %s\n", missed.c_str());
    status = 1;
  }
  // The state at the end of the run, written even when status is 1. A failed write returns at
  // once, so the sound and the recording after it are not written.
  if (!options.dumpFile.empty()) {
    if (const std::string why = writeDump(engine, options.dumpFile); !why.empty()) {
      std::fprintf(stderr, "polyloop: %s\n", why.c_str());
      return 1;
    }
  }
  if (!options.audioOutFile.empty()) {
    std::string why;
    // Tested before writing, so an overlong run leaves no cut-off WAV file. An empty why
    // afterwards means the file was written.
    if (audio.captureOverflowed())
      why = "the run is longer than the " + std::to_string(static_cast<int>(pl::kMaxAudioOutSeconds)) +
            " seconds of music a WAV file may hold";
    else if (!pl::replaceFile(options.audioOutFile, pl::wavFileBytes(audio.captured(), audio.config().sampleRate),
                              &why))
      why = "cannot write it: " + why;
    if (!why.empty()) {
      std::fprintf(stderr, "polyloop: nothing written to %s: %s\n", options.audioOutFile.c_str(), why.c_str());
      return 1;
    }
  }
  // Without a window there is no recording to save, and that was reported above.
  if (ranDesktop && !options.recordFile.empty()) {
    std::string why;
    if (!pl::replaceFile(options.recordFile, recording.toJson(), &why)) {
      std::fprintf(stderr, "polyloop: cannot write the recording to %s: %s\n", options.recordFile.c_str(), why.c_str());
      return 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  pl::RunnerOptions options;
  try {
    // Skips argv[0], the program name. options is declared outside the try block because the rest
    // of main uses it.
    options = pl::parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "polyloop: %s\n%s", e.what(), pl::runnerUsage());
    return 2;
  }
  if (options.help) {
    std::printf("%s", pl::runnerUsage());
    return 0;
  }
  if (options.reference || !options.schemaFile.empty()) {  // written from the registered types; nothing runs
    registerAll();
    const pl::ComponentRegistry& registry = pl::ComponentRegistry::instance();
    // Both outputs may be asked for together: the reference goes to stdout first, so it is already
    // printed if writing the schema then fails with status 1.
    if (options.reference) std::fputs(pl::fieldReference(registry).c_str(), stdout);
    std::string why;
    if (!options.schemaFile.empty() &&
        !pl::replaceFile(options.schemaFile, pl::dataSchema(registry).dump(1) + "\n", &why)) {
      std::fprintf(stderr, "polyloop: cannot write the schema to %s: %s\n", options.schemaFile.c_str(), why.c_str());
      return 1;
    }
    return 0;
  }
  // Handlers are tried in order, so the DataError one stands before the general one. Bad game data
  // exits with 2, like bad options, and other failures with 1.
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
