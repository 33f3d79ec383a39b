#pragma once
// Command line of the `polyloop` runner (documented in the README).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pl {

struct RunnerOptions {
  std::string scene;  // build-list name or scene file; empty: the first of the build list
  bool headless = false;
  float dt = 1.0f / 60.0f;
  std::optional<std::uint64_t> frames;
  std::string inputFile;
  std::string recordFile;  // a windowed run's input and frame durations, as an input script
  std::string dumpFile;
  std::string screenshotFile;
  // Frames captured mid-run (--dump-at N, --screenshot-at N, repeatable): sorted, each once.
  std::vector<std::uint64_t> dumpAt, screenshotAt;
  std::string audioOutFile;  // a headless run's music as a WAV file
  std::optional<std::string> prefsFile;
  bool mobile = false;
  std::string pageUrl;
  int width = 1280, height = 720;
  bool sizeGiven = false;  // --size: the window opens at it, not at the stored size
  bool log = false;        // also: scene check warnings when a scene loads
  bool check = false;      // --check: check these files (none: the asset folder) and run nothing
  std::vector<std::string> checkPaths;
  std::string assetDir;
  bool help = false;
  bool reference = false;  // --reference: the field reference (Markdown) on standard output
  std::string schemaFile;  // --schema FILE: the JSON Schema of the data files
};

// Limits of the numbers the options take (the README lists them).
constexpr float kMaxDt = 10.0f;                   // seconds in one step
constexpr std::uint64_t kMaxFrames = 1ull << 53;  // the dump's JSON numbers keep counts exact to here
constexpr int kMaxSide = 16384;                   // pixels, as large as a GL texture we make
constexpr double kMaxAudioOutSeconds = 600;       // of music in one WAV file (53 MB)

// The file a mid-run capture of `frame` goes to: the frame number before the extension of the
// end-of-run file (--dump run.json --dump-at 30: run-30.json), or of `fallback` without one.
std::string frameFileName(const std::string& file, const std::string& fallback, std::uint64_t frame);

// Throws std::invalid_argument with a message naming the option.
RunnerOptions parseRunnerOptions(const std::vector<std::string>& args);
const char* runnerUsage();

}  // namespace pl
