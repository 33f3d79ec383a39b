/*
 * Turns the runner's argument list into a RunnerOptions value and throws when an argument cannot
 * be used. One pass over the arguments fills the fields; the checks that involve two options run
 * after it, on the finished values, so the order on the command line does not matter to them. A
 * repeated option with a single value keeps the last one, while the capture frames add up. The
 * naming of capture files is plain path arithmetic that never touches the disk.
 */
#include "RunnerOptions.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/core/ParseNumber.h"

namespace pl {

// The option names and the 600 seconds are typed out here, so a change to the parser or to
// kMaxAudioOutSeconds needs a matching edit.
const char* runnerUsage() {
  return "usage: polyloop [--scene NAME|FILE] [--headless] [--dt SECONDS] [--frames N] [--input FILE]\n"
         "                [--record FILE] [--dump FILE] [--screenshot FILE] [--prefs FILE] [--mobile] [--page-url URL]\n"
         "                [--size WxH] [--log] [--assets DIR] [--help]\n"
         "                [--dump-at N]... [--screenshot-at N]... [--audio-out FILE.wav]\n"
         "       polyloop --check [FILE|FOLDER...] [--assets DIR]\n"
         "       polyloop --reference | --schema FILE\n"
         "  --dump-at N, --screenshot-at N: also capture frame N (repeatable), into the --dump or --screenshot\n"
         "  file with -N before its extension (--dump run.json --dump-at 30: run-30.json); without one,\n"
         "  dump-N.json and screenshot-N.png in the current folder.\n"
         "  --audio-out FILE.wav: the music of a --headless run, as long as the run (at most 600 s).\n";
}

// Only the last extension is split off and the folder stays: "out/run.tar.gz" at frame 30 gives
// "out/run.tar-30.gz", and "run" gives "run-30".
std::string frameFileName(const std::string& file, const std::string& fallback, std::uint64_t frame) {
  std::filesystem::path p(file.empty() ? fallback : file);
  const std::string extension = p.extension().string();
  p.replace_filename(p.stem().string() + "-" + std::to_string(frame) + extension);
  return p.string();
}

// Options not given keep the defaults of RunnerOptions. --help only sets its flag, so a bad
// argument after it still throws.
RunnerOptions parseRunnerOptions(const std::vector<std::string>& args) {
  RunnerOptions o;
  // Moves the caller's index onto the value, so the loop's own ++i then lands on the next option.
  // The bounds are checked before the move, which lets the message name the option.
  auto value = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw std::invalid_argument("option " + args[i] + " needs a value");
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Stays bound to the option's name even after value(i) has moved the index, so later messages
    // can still use it.
    const std::string& a = args[i];
    if (a == "--scene") o.scene = value(i);
    else if (a == "--headless") o.headless = true;
    // The clock steps by a float: the value must stay above 0 after that conversion.
    else if (a == "--dt") o.dt = parseNumber<float>(value(i), "option --dt", 0.0f, kMaxDt, false);
    else if (a == "--frames") o.frames = parseNumber<std::uint64_t>(value(i), "option --frames", 0, kMaxFrames);
    else if (a == "--input") o.inputFile = value(i);
    else if (a == "--record") o.recordFile = value(i);
    else if (a == "--dump") o.dumpFile = value(i);
    else if (a == "--screenshot") o.screenshotFile = value(i);
    else if (a == "--dump-at" || a == "--screenshot-at")
      (a == "--dump-at" ? o.dumpAt : o.screenshotAt)
          .push_back(parseNumber<std::uint64_t>(value(i), "option " + a, 1, kMaxFrames));
    else if (a == "--prefs") o.prefsFile = value(i);
    else if (a == "--audio-out") o.audioOutFile = value(i);
    else if (a == "--mobile") o.mobile = true;
    else if (a == "--page-url") o.pageUrl = value(i);
    else if (a == "--size") {
      const std::string& v = value(i);
      const std::size_t x = v.find('x');
      try {
        // Thrown only to reach the catch below, so a missing 'x' and a bad number give the same
        // message. "1280x720" splits at 4 into "1280" and "720".
        if (x == std::string::npos) throw NumberError("no x");
        // Everything after the first 'x' is the height, so "1x1x1" is refused there.
        o.width = parseNumber<int>(std::string_view(v).substr(0, x), "width", 1, kMaxSide);
        o.height = parseNumber<int>(std::string_view(v).substr(x + 1), "height", 1, kMaxSide);
        o.sizeGiven = true;
      } catch (const NumberError&) {
        throw std::invalid_argument("option --size: \"" + v +
                                    "\" is not WIDTHxHEIGHT, two whole numbers of pixels from 1 to " +
                                    std::to_string(kMaxSide));
      }
    } else if (a == "--log") o.log = true;
    else if (a == "--check") {
      // Takes arguments up to the next one that starts with "--"; taking none is fine and leaves
      // checkPaths empty.
      o.check = true;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.checkPaths.push_back(args[++i]);
    } else if (a == "--assets") o.assetDir = value(i);
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--reference") o.reference = true;
    else if (a == "--schema") o.schemaFile = value(i);
    else throw std::invalid_argument("unknown option \"" + a + "\"");
  }
  // unique drops only neighbouring duplicates, hence the sort first: 30, 10, 30 becomes 10, 30. It
  // also puts the largest frame at the back, so one comparison covers the list.
  for (auto* at : {&o.dumpAt, &o.screenshotAt}) {
    std::sort(at->begin(), at->end());
    at->erase(std::unique(at->begin(), at->end()), at->end());
    // Tests whether --frames was given, not its value: --frames 0 refuses every capture, as those
    // start at 1.
    if (o.frames && !at->empty() && at->back() > *o.frames)
      throw std::invalid_argument("option " + std::string(at == &o.dumpAt ? "--dump-at" : "--screenshot-at") +
                                  ": frame " + std::to_string(at->back()) + " is past the run's last frame (--frames " +
                                  std::to_string(*o.frames) + ")");
  }
  if (!o.audioOutFile.empty()) {
    if (!o.headless) throw std::invalid_argument("option --audio-out writes a --headless run's music");
    // Needs the final --frames and --dt, for example 18000 frames at the default step for about
    // 300 seconds. Without --frames the length is not known here.
    if (o.frames && static_cast<double>(*o.frames) * o.dt > kMaxAudioOutSeconds)
      throw std::invalid_argument("option --audio-out: --frames " + std::to_string(*o.frames) +
                                  " of --dt seconds is longer than the 600 seconds of music a WAV file may hold");
  }
  if (o.headless && !o.recordFile.empty())
    throw std::invalid_argument(
        "option --record records a windowed run; a --headless run's input is its --input script");
  return o;
}

}  // namespace pl
