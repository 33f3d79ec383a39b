// libFuzzer target: a font file either is refused with a message or is baked, measured and laid
// out, as the text renderer does, without reading outside it. The first byte picks the input's
// form: odd, the rest is the font file itself; even, the rest is a list of damages to the build's
// font (DejaVu Sans), so that mutations reach deep into a font that is otherwise sound. A damage
// is a table (its index in the directory), a position in it (3 bytes), a count and that many
// bytes to write there. The corpus's tiny-cmapN fonts (odd form) are made for it: five glyphs of
// straight and curved contours, one of them composite, mapped by a character map of format N.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>  // Required for: getpid, so parallel fuzzers use their own files

#include "engine/render/Font.h"
#include "engine/render/Mesh.h"

namespace {

const std::string& buildFont() {
  static const std::string bytes = [] {
    std::ifstream in(std::string(POLYLOOP_BUILD_FONT_DIR) + "/DejaVuSans.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

std::uint32_t be(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

std::string damaged(const std::uint8_t* data, std::size_t size) {
  std::string font = buildFont();
  if (font.size() < 12) __builtin_trap();  // the build's font is missing: nothing would be tested
  const std::uint32_t tables = be(font, 4, 2);
  for (std::size_t at = 0; at + 5 <= size;) {
    const std::size_t rec = 12 + 16 * (data[at] % tables);
    const std::uint32_t offset = be(font, rec + 8, 4), length = be(font, rec + 12, 4);
    const std::uint32_t pos = (std::uint32_t(data[at + 1]) << 16) | (std::uint32_t(data[at + 2]) << 8) | data[at + 3];
    std::size_t count = data[at + 4];
    at += 5;
    for (std::size_t i = 0; i < count && at < size; ++i, ++at) {
      const std::size_t to = offset + (length ? (pos + i) % length : 0);
      if (to < font.size()) font[to] = static_cast<char>(data[at]);
    }
  }
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string font =
      (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : damaged(data + 1, size - 1);
  static const std::string path = "/tmp/polyloop-font-fuzz-" + std::to_string(::getpid()) + ".ttf";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(font.data(), 1, font.size(), f);
    std::fclose(f);
  }
  std::string error;
  const auto loaded = pl::Font::load(path, 24.0f, &error);
  if (loaded) {
    pl::Mesh mesh;
    const std::string text = "Polyloop \xc3\x80 ?\n\xc3\xbf~";
    loaded->buildMesh(text, 1.0f, pl::TextAlign::Center, pl::TextVAlign::Middle, pl::Color32{255, 255, 255, 255}, mesh);
    (void)loaded->measure(text, 2.0f);
  } else if (error.rfind(path + ": ", 0) != 0) {
    __builtin_trap();  // a refusal must name the file
  }
  std::remove(path.c_str());
  return 0;
}
