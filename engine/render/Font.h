#pragma once
// Text from a glyph atlas baked with stb_truetype. The atlas is an RGBA texture (white, coverage in
// alpha), so any alpha-blended textured shader draws it tinted by the vertex colour.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace pl {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom, Baseline };

class Font {
 public:
  // Bakes printable ASCII and Latin-1 at bakePixelHeight. nullptr and a message naming the file
  // when it cannot be read or is no TrueType font.
  static std::shared_ptr<Font> load(const std::string& path, float bakePixelHeight, std::string* error);
  // DejaVu Sans, which the build copies into its assets (fonts/DejaVuSans.ttf); loaded once.
  static std::shared_ptr<Font> defaultFont(std::string* error = nullptr);
  static void setDirectory(const std::string& dir);
  static const std::string& directory();

  const std::shared_ptr<Texture2D>& atlas() const { return atlas_; }
  // Widest line of text at size (the height of a line, in the caller's units).
  float measure(const std::string& text, float size) const;
  // Quads of the text in the xy plane, y up, placed relative to (0, 0) by the alignments; lines
  // are separated by '\n'. Replaces out's contents.
  void buildMesh(const std::string& text, float size, TextAlign align, TextVAlign valign, Color32 color,
                 Mesh& out) const;

 private:
  struct Glyph {
    Vec2 uv0, uv1;      // atlas corners, bottom-left and top-right
    Vec2 quad0, quad1;  // pixel offsets from the pen, y up
    float advance = 0;
  };
  const Glyph* glyph(std::uint32_t codepoint) const;
  float lineWidth(const std::vector<std::uint32_t>& line, float scale) const;
  std::vector<Glyph> glyphs_;  // codepoints 32..255
  float bake_ = 48, ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::shared_ptr<Texture2D> atlas_;
};

}  // namespace pl
