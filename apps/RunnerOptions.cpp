#include "RunnerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace pl {

const char* runnerUsage() {
  return "usage: polyloop [--scene NAME|FILE] [--headless] [--dt SECONDS] [--frames N] [--input FILE]\n"
         "                [--dump FILE] [--screenshot FILE] [--prefs FILE] [--mobile] [--page-url URL]\n"
         "                [--size WxH] [--log] [--assets DIR] [--help]\n";
}

RunnerOptions parseRunnerOptions(const std::vector<std::string>& args) {
  RunnerOptions o;
  auto value = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw std::invalid_argument("option " + args[i] + " needs a value");
    return args[++i];
  };
  auto number = [&](const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(d))
      throw std::invalid_argument("option " + option + ": \"" + text + "\" is not a number");
    return d;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scene") o.scene = value(i);
    else if (a == "--headless") o.headless = true;
    else if (a == "--dt") {
      const double d = number(a, value(i));
      if (d <= 0 || d > 10) throw std::invalid_argument("option --dt: expected seconds above 0 and at most 10");
      o.dt = static_cast<float>(d);
    } else if (a == "--frames") {
      const std::string& v = value(i);
      const double d = number(a, v);
      if (d < 0 || d != std::floor(d) || v.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("option --frames: expected a whole number of frames, got \"" + v + "\"");
      o.frames = static_cast<std::uint64_t>(d);
    } else if (a == "--input") o.inputFile = value(i);
    else if (a == "--dump") o.dumpFile = value(i);
    else if (a == "--screenshot") o.screenshotFile = value(i);
    else if (a == "--prefs") o.prefsFile = value(i);
    else if (a == "--mobile") o.mobile = true;
    else if (a == "--page-url") o.pageUrl = value(i);
    else if (a == "--size") {
      const std::string& v = value(i);
      const std::size_t x = v.find('x');
      int w = 0, h = 0;
      if (x != std::string::npos && v.find_first_not_of("0123456789x") == std::string::npos && x > 0 && x + 1 < v.size() &&
          v.size() - x - 1 <= 5 && x <= 5) {
        w = std::atoi(v.substr(0, x).c_str());
        h = std::atoi(v.substr(x + 1).c_str());
      }
      if (w < 1 || h < 1 || w > 16384 || h > 16384)
        throw std::invalid_argument("option --size: expected WIDTHxHEIGHT in pixels (1 to 16384), got \"" + v + "\"");
      o.width = w;
      o.height = h;
    } else if (a == "--log") o.log = true;
    else if (a == "--assets") o.assetDir = value(i);
    else if (a == "--help" || a == "-h") o.help = true;
    else throw std::invalid_argument("unknown option \"" + a + "\"");
  }
  return o;
}

}  // namespace pl
