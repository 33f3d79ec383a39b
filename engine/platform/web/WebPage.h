#pragma once
// The hosting page's scripting interface in a browser. Scripts and calls that throw in the page
// are reported as warnings; the game goes on. Page callbacks arrive through the exported entry
// point polyloop_page_callback(object, operation, text), which the page shell offers to page
// scripts as polyloop.sendMessage(object, operation, text).
#include <string>

#include "engine/core/AppServices.h"

namespace pl {

class Engine;

class BrowserPage : public PageScripting {
 public:
  // Installs itself as the engine's page and as the receiver of page callbacks.
  explicit BrowserPage(Engine& engine);
  ~BrowserPage() override;
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  void evaluate(const std::string& script) override;
  void call(const std::string& function, const nlohmann::json& args) override;

 private:
  Engine& engine_;
};

// Preferences in the page's localStorage, one item per key ("polyloop:" + key, the integer in
// decimal). Loads the stored values into the engine's preferences and makes every flush write
// them back, removing items of deleted keys. Items that do not hold a 32-bit integer are skipped
// with a warning. False (values then live in memory only) when the page offers no localStorage.
bool usePageStorage(Engine& engine);

// The engine's state dump as JSON text, for the page's tests and tools (polyloop.dump()).
void exposeStateDump(Engine& engine);

}  // namespace pl
