#pragma once
// PNG files in and out. Pixels are RGBA with row 0 at the bottom, the order GL reads them in.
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

}  // namespace pl
