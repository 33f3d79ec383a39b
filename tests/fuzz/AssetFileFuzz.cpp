// libFuzzer target: any bytes given as a material or a mesh file either load or are refused
// with a DataError naming the file, the way the renderer's asset loaders read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>  // Required for: getpid

#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The readers take a file; one per process, so that fuzzers running side by side keep apart.
  static const std::string path = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(
          std::filesystem::temp_directory_path() / ("polyloop-assetfuzz-" + std::to_string(::getpid()) + ".json"),
          ignored);
    });
    return (std::filesystem::temp_directory_path() / ("polyloop-assetfuzz-" + std::to_string(::getpid()) + ".json"))
        .string();
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // An engine per input: the loaders' folders and caches are its renderer's, so no input sees another's.
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  pl::setRenderAssetRoot(POLYLOOP_ASSET_DIR);
  pl::Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  for (int kind = 0; kind < 2; ++kind) {
    try {
      if (kind == 0) pl::Material::loadAsset(path);
      else pl::Mesh::loadAsset(path);
    } catch (const pl::DataError& e) {
      if (std::string(e.what()).rfind(path, 0) != 0) __builtin_trap();  // the message names the file
    }
  }
  return 0;
}
