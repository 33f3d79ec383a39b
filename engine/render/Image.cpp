#include "engine/render/Image.h"

// Required for: PNG encoding and decoding (Debian's libstb-dev headers; implementations compiled here).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/DataLimits.h"
#include "engine/core/FileText.h"
#include "engine/core/FileWrite.h"

namespace pl {

namespace {

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

bool isEmptyImageData(const std::string& bytes, std::size_t chunk) {
  return bigEndian32(bytes, chunk) == 0 && bytes.compare(chunk + 4, 4, "IDAT") == 0;
}

// The chunks of a PNG file (after its 8-byte signature), each 12 bytes and its data: "" when
// every one up to "IEND" lies inside the file. stb_image makes room for a chunk's stated length
// before reading it, so a few bytes stating 2 GB would have it allocate 2 GB.
std::string chunkProblem(const std::string& bytes) {
  for (std::size_t at = 8;;) {
    if (at + 12 > bytes.size()) return "the file is cut short";
    const std::uint64_t length = bigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) {
      std::string tag = bytes.substr(at + 4, 4);
      for (char& c : tag)
        if (c < ' ' || c > '~') c = '?';
      return "its '" + tag + "' chunk of " + std::to_string(length) + " bytes runs past the end";
    }
    if (bytes.compare(at + 4, 4, "IEND") == 0) return "";
    at += 12 + length;
  }
}

// stb_image copies an image-data chunk into a buffer it has not yet made when the first such
// chunk is empty (a copy of 0 bytes from a null pointer, undefined behaviour). An empty chunk
// carries nothing: the bytes come back without such chunks (or as they are when they have none).
const std::string& withoutEmptyImageData(const std::string& bytes) {
  if (bytes.size() < 8 || !chunkProblem(bytes).empty()) return bytes;
  std::size_t end = 8;  // past "IEND"
  bool found = false;
  for (bool last = false; !last; end += 12 + bigEndian32(bytes, end)) {
    found = found || isEmptyImageData(bytes, end);
    last = bytes.compare(end + 4, 4, "IEND") == 0;
  }
  if (!found) return bytes;
  thread_local std::string cleaned;
  cleaned.assign(bytes, 0, 8);
  for (std::size_t at = 8; at < end; at += 12 + bigEndian32(bytes, at))
    if (!isEmptyImageData(bytes, at)) cleaned.append(bytes, at, 12 + bigEndian32(bytes, at));
  cleaned.append(bytes, end, std::string::npos);
  return cleaned;
}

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
  return decodePng(path, file.text, image, error);
}

bool pngSize(const std::string& name, const std::string& bytes, int& width, int& height, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = name + ": cannot read PNG (" + why + ")";
    return false;
  };
  // stb_image takes an int length; data files are far smaller (see kMaxDataFileBytes).
  if (bytes.size() > static_cast<std::size_t>(kMaxDataFileBytes)) return fail("the file is too large");
  // The size is read from the header first (stb_image refuses a huge one without saying its size),
  // and the chunks are checked to lie inside the file.
  // What is wrong with a size, or "".
  const auto sizeProblem = [](std::uint64_t w, std::uint64_t h) -> std::string {
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " pixels";
    if (w == 0 || h == 0) return size;
    if (w > static_cast<std::uint64_t>(limits::kImageSide) || h > static_cast<std::uint64_t>(limits::kImageSide))
      return size + "; at most " + std::to_string(limits::kImageSide) + " on a side";
    if (w * h > limits::kImagePixels)
      return size + "; at most " + std::to_string(limits::kImagePixels) + " pixels in all";
    return "";
  };
  static const char kSignature[] = "\x89PNG\r\n\x1a\n", kHeader[] = "\0\0\0\x0dIHDR";
  width = height = 0;
  const bool png = bytes.compare(0, 8, kSignature, 8) == 0;
  std::string problem;
  if (png && bytes.size() >= 24 && bytes.compare(8, 8, kHeader, 8) == 0)
    problem = sizeProblem(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
  if (problem.empty() && png) problem = chunkProblem(bytes);
  if (!problem.empty()) return fail(problem);
  // stb_image has the last word (it also reads files whose first chunk is not the header).
  int channels = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                             &height, &channels))
    return fail(stbi_failure_reason() ? stbi_failure_reason() : "not a PNG image");
  problem =
      sizeProblem(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)));
  if (!problem.empty()) return fail(problem);
  return true;
}

bool decodePng(const std::string& name, const std::string& bytes, Image& image, std::string* error) {
  // The header's size is checked before decoding: a few bytes could otherwise ask for gigabytes.
  int w = 0, h = 0, channels = 0;
  if (!pngSize(name, bytes, w, h, error)) return false;
  const std::string& png = withoutEmptyImageData(bytes);
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                              static_cast<int>(png.size()), &w, &h, &channels, 4);
  if (!data) {
    if (error)
      *error = name + ": cannot read PNG (" + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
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
