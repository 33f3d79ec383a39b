// libFuzzer target: any text given as a scene file either loads or is rejected with a DataError,
// and a scene that loads is checked (SceneCheck.h) and runs a few frames. Every component type of the host and the game
// can be named; the terrain's are left out, since a streaming manager would spend each run generating.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    game::registerGameComponents();
    return true;
  }();
  (void)registered;
  pl::Engine engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  try {
    pl::loadSceneText(engine, engine.scene(), std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    const std::vector<pl::Object*> roots = engine.scene().roots();
    pl::checkTrees(engine.scene(), {roots.begin(), roots.end()}, "fuzz.json", true);
    for (int i = 0; i < 3; ++i) engine.step(1.0f / 60.0f);
  } catch (const pl::DataError&) {}
  return 0;
}
