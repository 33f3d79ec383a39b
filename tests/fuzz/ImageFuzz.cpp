// libFuzzer target: any bytes given as a PNG file are decoded within the size limits or refused
// with a message naming the file, the way textures are loaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/DataLimits.h"
#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  int width = 0, height = 0;
  const bool sized = pl::pngSize("fuzz.png", bytes, width, height, &error);
  pl::Image image;
  if (pl::decodePng("fuzz.png", bytes, image, &error)) {
    // What the header said is what was decoded, and within the limits.
    if (!sized || image.width != width || image.height != height ||
        image.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        image.pixels.size() > pl::limits::kImagePixels)
      __builtin_trap();
  } else if (error.rfind("fuzz.png: ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
