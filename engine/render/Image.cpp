#include "engine/render/Image.h"

// Required for: PNG encoding and decoding (Debian's libstb-dev headers; implementations compiled here).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstring>

#include "engine/core/FileText.h"
#include "engine/core/FileWrite.h"

namespace pl {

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
  return decodePng(path, file.text, image, error);
}

bool pngSize(const std::string& name, const std::string& bytes, int& width, int& height, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = name + ": cannot read PNG (" + why + ")";
    return false;
  };
  // stb_image takes an int length; data files are far smaller (see kMaxDataFileBytes).
  if (bytes.size() > static_cast<std::size_t>(kMaxDataFileBytes)) return fail("the file is too large");
  // The size is read from the header first: stb_image refuses a huge one without saying its size.
  static const char kSignature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  width = height = 0;
  if (bytes.size() >= 24 && bytes.compare(0, 16, kSignature, 16) == 0) {
    const auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
      return v;
    };
    const std::uint32_t w = u32(16), h = u32(20);
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " pixels";
    if (w > static_cast<std::uint32_t>(kMaxImageSide) || h > static_cast<std::uint32_t>(kMaxImageSide))
      return fail(size + "; at most " + std::to_string(kMaxImageSide) + " on a side");
    if (std::uint64_t(w) * h > kMaxImagePixels)
      return fail(size + "; at most " + std::to_string(kMaxImagePixels) + " pixels in all");
  }
  int channels = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                             &height, &channels))
    return fail(stbi_failure_reason() ? stbi_failure_reason() : "not a PNG image");
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) return fail(size);
  if (width > kMaxImageSide || height > kMaxImageSide)
    return fail(size + "; at most " + std::to_string(kMaxImageSide) + " on a side");
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxImagePixels)
    return fail(size + "; at most " + std::to_string(kMaxImagePixels) + " pixels in all");
  return true;
}

bool decodePng(const std::string& name, const std::string& bytes, Image& image, std::string* error) {
  // The header's size is checked before decoding: a few bytes could otherwise ask for gigabytes.
  int w = 0, h = 0, channels = 0;
  if (!pngSize(name, bytes, w, h, error)) return false;
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = name + ": cannot read PNG (" + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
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
