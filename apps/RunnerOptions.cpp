#include "RunnerOptions.h"

#include <stdexcept>

#include "engine/core/ParseNumber.h"

namespace pl {

const char* runnerUsage() {
  return "usage: polyloop [--scene NAME|FILE] [--headless] [--dt SECONDS] [--frames N] [--input FILE]\n"
         "                [--record FILE] [--dump FILE] [--screenshot FILE] [--prefs FILE] [--mobile] [--page-url URL]\n"
         "                [--size WxH] [--log] [--assets DIR] [--help]\n"
         "       polyloop --reference | --schema FILE\n";
}

RunnerOptions parseRunnerOptions(const std::vector<std::string>& args) {
  RunnerOptions o;
  auto value = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw std::invalid_argument("option " + args[i] + " needs a value");
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    else if (a == "--prefs") o.prefsFile = value(i);
    else if (a == "--mobile") o.mobile = true;
    else if (a == "--page-url") o.pageUrl = value(i);
    else if (a == "--size") {
      const std::string& v = value(i);
      const std::size_t x = v.find('x');
      try {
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
    else if (a == "--assets") o.assetDir = value(i);
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--reference") o.reference = true;
    else if (a == "--schema") o.schemaFile = value(i);
    else throw std::invalid_argument("unknown option \"" + a + "\"");
  }
  if (o.headless && !o.recordFile.empty())
    throw std::invalid_argument(
        "option --record records a windowed run; a --headless run's input is its --input script");
  return o;
}

}  // namespace pl
