#pragma once
// Application services the platform provides and the game may change.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pl {

struct AppServices {
  bool isMobile = false;       // set by the platform; the runner's --mobile forces it
  bool quitRequested = false;  // set by quit(); the platform ends the loop after the frame
  int targetFrameRate = -1;    // -1: the platform's default pacing
  bool fullScreen = false;
  std::string pageUrl;       // address of the hosting page; empty outside a web page
  float audioVolume = 1.0f;  // global output volume, 0 to 1 (kept even without a device)
  int screenWidth = 1280;    // pixels
  int screenHeight = 720;
  // Worker threads a component may have alive at once; 0: no limit. A web page's threads come
  // from a pool of browser workers fixed when the build is made.
  int workerThreadLimit = 0;

  void quit() { quitRequested = true; }
};

// The hosting page's scripting interface. Absent on desktops; the browser on the web; a
// recording double in tests. Page callbacks come back through Engine::deliverPageCallback.
class PageScripting {
 public:
  virtual ~PageScripting() = default;
  virtual void evaluate(const std::string& script) = 0;
  // Calls the page function at a dotted path ("kongregate.stats.submit") with the arguments of
  // a JSON array (texts and numbers).
  virtual void call(const std::string& function, const nlohmann::json& args) = 0;
};

}  // namespace pl
