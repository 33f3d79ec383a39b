#pragma once
// Text from glyph atlases baked with stb_truetype. An atlas is an RGBA texture (white, coverage in
// alpha), so any alpha-blended textured shader draws it tinted by the vertex colour. Text is drawn
// crisp by baking an atlas at the pixel height it is drawn at (on first use, a few sizes kept);
// callers that do not know their pixel size get the reference atlas, scaled.
#include <cstdint>
#include <map>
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
  // Keeps the font file and bakes printable ASCII and Latin-1 at bakePixelHeight (the reference
  // atlas). nullptr and a message naming the file when it cannot be read or is no TrueType font.
  static std::shared_ptr<Font> load(const std::string& path, float bakePixelHeight, std::string* error);
  // DejaVu Sans, which the build copies into its assets (fonts/DejaVuSans.ttf); loaded once.
  static std::shared_ptr<Font> defaultFont(std::string* error = nullptr);
  static void setDirectory(const std::string& dir);
  static const std::string& directory();
  // The height an atlas is baked at for text drawn pixelHeight pixels high (6 to 160 px).
  static float bakeHeightFor(float pixelHeight);

  // The reference atlas.
  const std::shared_ptr<Texture2D>& atlas() const { return base_.texture; }
  // Widest line of text at size (the height of a line, in the caller's units).
  float measure(const std::string& text, float size) const;
  // Quads of the text in the xy plane, y up, placed relative to (0, 0) by the alignments; lines
  // are separated by '\n'. Replaces out's contents. pixelsPerUnit is how many target pixels one
  // unit of size covers: the glyphs then come from the atlas baked nearest that pixel height and
  // start on whole pixels; 0 uses the reference atlas. Returns the atlas the quads sample.
  const std::shared_ptr<Texture2D>& buildMesh(const std::string& text, float size, TextAlign align, TextVAlign valign,
                                              Color32 color, Mesh& out, float pixelsPerUnit = 0) const;
  // Atlases baked besides the reference one and still kept (tests).
  std::size_t sizedAtlasCount() const { return sized_.size(); }

 private:
  struct Glyph {
    Vec2 uv0, uv1;      // atlas corners, bottom-left and top-right
    Vec2 quad0, quad1;  // pixel offsets from the pen, y up
    float advance = 0;
  };
  struct Atlas {
    float bake = 0, ascent = 0, descent = 0, lineGap = 0;  // pixels
    std::vector<Glyph> glyphs;                             // codepoints 32..255
    std::shared_ptr<Texture2D> texture;
    std::uint64_t lastUse = 0;
    const Glyph& glyph(std::uint32_t codepoint) const;
    float lineWidth(const std::vector<std::uint32_t>& line, float scale) const;
  };
  bool bake(float pixelHeight, Atlas& out) const;
  const Atlas& atlasFor(float pixelHeight) const;

  std::vector<unsigned char> ttf_;
  Atlas base_;
  // Baked on demand by the const drawing calls, keyed by baked pixel height; the least recently
  // used goes when the cache is full.
  mutable std::map<int, Atlas> sized_;
  mutable std::uint64_t useClock_ = 0;
};

}  // namespace pl
