// libFuzzer target: any text given as a template file either builds or is rejected with a
// DataError, whether it is loaded on its own or instanced twice by a scene with an override.
#include <unistd.h>  // Required for: getpid, so parallel fuzzers use their own folders

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneData.h"
#include "engine/core/components/CoreComponents.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScene = R"({"objects": [
  {"template": "templates/Fuzz.json", "name": "First"},
  {"template": "templates/Fuzz.json", "name": "Second", "position": [1, 2, 0],
   "overrides": [{"object": ".", "component": "Spinner", "fields": {"degreesPerSecond": 90}}]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path assets = [] {
    pl::registerCoreComponents();
    const fs::path dir = fs::temp_directory_path() / ("polyloop-template-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir / "templates");
    return dir;
  }();
  {
    std::ofstream out(assets / "templates" / "Fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
    try {
      pl::loadTemplateFile(engine, (assets / "templates" / "Fuzz.json").string(), "templates/Fuzz.json");
    } catch (const pl::DataError&) {}
  }
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  try {
    pl::loadSceneText(engine, engine.scene(), kScene, "fuzz.json");
    for (int i = 0; i < 3; ++i) engine.step(1.0f / 60.0f);
  } catch (const pl::DataError&) {}
  return 0;
}
