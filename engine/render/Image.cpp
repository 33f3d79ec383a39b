#include "engine/render/Image.h"

// Required for: PNG encoding and decoding (Debian's libstb-dev headers; implementations compiled here).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "engine/core/FileText.h"
#include "engine/core/FileWrite.h"

namespace pl {

namespace {
// As large as any GL texture we may create.
constexpr int kMaxImageSide = 16384;
}  // namespace

bool writePng(const std::string& path, const Image& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    if (error) *error = path + ": image has no pixels to write";
    return false;
  }
  // Our rows run bottom-up; PNG rows run top-down.
  stbi_flip_vertically_on_write(1);
  // Encoded in memory, then written whole: a failed write never leaves a cut-off PNG.
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    if (error) *error = path + ": cannot encode the PNG image";
    return false;
  }
  std::string why;
  if (!replaceFile(path, png, &why)) {
    if (error) *error = path + ": cannot write the PNG file: " + why;
    return false;
  }
  return true;
}

bool readPng(const std::string& path, Image& image, std::string* error) {
  const FileText file = readFileText(path);
  if (!file.ok()) {
    if (error) *error = path + ": cannot read PNG (" + file.problem() + ")";
    return false;
  }
  const auto* bytes = reinterpret_cast<const stbi_uc*>(file.text.data());
  const int length = static_cast<int>(file.text.size());
  int w = 0, h = 0, channels = 0;
  // The header's size is checked before decoding: a few bytes could otherwise ask for gigabytes.
  if (stbi_info_from_memory(bytes, length, &w, &h, &channels) && (w > kMaxImageSide || h > kMaxImageSide)) {
    if (error)
      *error = path + ": cannot read PNG (" + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
               std::to_string(kMaxImageSide) + " on a side)";
    return false;
  }
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = path + ": cannot read PNG (" + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
    return false;
  }
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::memcpy(image.pixels.data(), data, image.pixels.size() * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace pl
