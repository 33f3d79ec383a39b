// The game in a web page. The page shell (web/index.html) loads this with the assets preloaded
// at /assets; the first scene is the build list's first, or the page address's ?scene=NAME.
#include <cstdio>
#include <exception>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/platform/web/WebPage.h"
#include "engine/platform/web/WebRun.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"

namespace {

// The value of a query parameter of the page address ("" when absent).
std::string queryValue(const std::string& url, const std::string& name) {
  const auto q = url.find('?');
  if (q == std::string::npos) return "";
  std::size_t at = q + 1;
  while (at < url.size()) {
    std::size_t end = url.find_first_of("&#", at);
    if (end == std::string::npos) end = url.size();
    const std::string pair = url.substr(at, end - at);
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    if (end >= url.size() || url[end] == '#') break;
    at = end + 1;
  }
  return "";
}

void loadFirstScene(pl::Engine& engine) {
  engine.loadBuildList();
  std::string first = queryValue(engine.app().pageUrl, "scene");
  // A scene outside the build list (a sample) is loaded by its file.
  if (!first.empty() && engine.buildIndexOf(first) < 0) first = engine.assetPath("scenes/" + first + ".json");
  if (first.empty() && !engine.buildList().empty()) first = engine.buildList().front();
  if (first.empty()) throw pl::DataError("scenes/build.json: the build list is empty");
  engine.loadSceneNow(first);
}

}  // namespace

int main() {
  game::registerGameComponents();
  pl::EngineConfig config;
  config.assetDir = "/assets";
  // The page's frames call into these after main returns: they live as long as the page.
  auto* engine = new pl::Engine(config);
  engine->app().isMobile = pl::browserIsMobile();
  engine->app().pageUrl = pl::browserPageUrl();
  engine->log().setEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  pl::usePageStorage(*engine);
  new pl::BrowserPage(*engine);
  pl::exposeStateDump(*engine);
  auto* audio = new pl::AudioSystem(pl::AudioConfig{true});
  engine->addFrameService([audio](pl::Engine& e) { audio->update(e); });

  pl::WebOptions options;
  options.load = [engine] {
    pl::installUi();
    loadFirstScene(*engine);
  };
  std::string error;
  try {
    if (!pl::runWeb(*engine, options, &error)) {
      pl::reportPageFailure("polyloop: " + error);
      return 1;
    }
  } catch (const std::exception& e) {
    pl::reportPageFailure(std::string("polyloop: ") + e.what());
    return 2;
  }
  return 0;
}
