// libFuzzer target: what a hosting page can send the game. The input is up to four lines: the
// page address, then the object, the operation and the text of one page callback (missing lines
// take the portal's address and the Kongregate manager's user-information callback). The address
// check must agree with the host it parses out, a callback never throws out of the engine, and no
// logged line carries a control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneData.h"
#include "run/GameComponents.h"
#include "ui/PortalServices.h"

namespace {

class SilentPage : public pl::PageScripting {
 public:
  void evaluate(const std::string&) override {}
  void call(const std::string&, const nlohmann::json&) override {}
};

constexpr const char* kPortalPage = "https://www.kongregate.com/games/polyloop/polyloop";
constexpr const char* kScene = R"({"objects": [
  {"name": "KongregateAPIManager",
   "components": [{"type": "KongregateAPIManager", "settings": "settings/Kongregate.json"}]}]})";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    game::registerGameComponents();
    return true;
  }();
  (void)registered;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (lines.size() < 3) {
    const std::size_t nl = input.find('\n', from);
    if (nl == std::string::npos) break;
    lines.push_back(input.substr(from, nl - from));
    from = nl + 1;
  }
  lines.push_back(input.substr(from));
  const std::string address = lines.size() > 1 ? lines[0] : kPortalPage;
  const std::string object = lines.size() > 2 ? lines[1] : game::KongregateAPIManager::kObjectName;
  const std::string operation = lines.size() > 3 ? lines[2] : game::KongregateAPIManager::kLoadedCallback;
  const std::string& text = lines.back();

  const std::string host = game::hostOfAddress(address);
  if (game::addressIsOnDomain(address, "kongregate.com") && host != "kongregate.com" &&
      !endsWith(host, ".kongregate.com"))
    __builtin_trap();

  SilentPage page;
  pl::Engine engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  engine.setPage(&page);
  engine.app().pageUrl = address;
  pl::loadSceneText(engine, engine.scene(), kScene, "fuzz.json");
  engine.step(1.0f / 60.0f);
  engine.deliverPageCallback(object, operation, text);
  engine.step(1.0f / 60.0f);
  for (const std::string& line : engine.log().lines())
    for (const char c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
  return 0;
}
