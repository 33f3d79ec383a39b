#pragma once
// PNG files in and out. Pixels are RGBA with row 0 at the bottom, the order GL reads them in.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace pl {

struct Image {
  int width = 0, height = 0;
  std::vector<Color32> pixels;
  Color32 at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

bool writePng(const std::string& path, const Image& image, std::string* error);
bool readPng(const std::string& path, Image& image, std::string* error);
// The size a PNG's header gives, checked against limits::kImageSide and kImagePixels; false, with a message naming
// `name`, when the bytes are no PNG or too large an image.
bool pngSize(const std::string& name, const std::string& bytes, int& width, int& height, std::string* error);
// Decodes PNG bytes (those of the file `name`, for messages) after checking their header's size.
bool decodePng(const std::string& name, const std::string& bytes, Image& image, std::string* error);

}  // namespace pl
