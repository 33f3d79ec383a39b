#include "engine/render/Font.h"

#include "engine/core/FileText.h"
#include "engine/render/FontCheck.h"

// Required for: rasterising and packing glyphs (Debian's libstb-dev; implementation compiled here).
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

namespace pl {
namespace {

constexpr int kFirst = 32, kLast = 255, kAtlas = 512;

std::string& fontDir() {
  static std::string dir =
#ifdef POLYLOOP_BUILD_FONT_DIR
      POLYLOOP_BUILD_FONT_DIR;
#else
      "assets/fonts";
#endif
  return dir;
}

// UTF-8 to codepoints, one vector per line; malformed bytes become '?'.
std::vector<std::vector<std::uint32_t>> decodeLines(const std::string& text) {
  std::vector<std::vector<std::uint32_t>> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = '?';
    std::size_t len = 1;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) { cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu); len = 2; }
    else if ((c & 0xF0) == 0xE0) len = 3;
    else if ((c & 0xF8) == 0xF0) len = 4;
    i += len;
    if (cp == '\n') lines.emplace_back();
    else lines.back().push_back(cp);
  }
  return lines;
}

}  // namespace

void Font::setDirectory(const std::string& dir) { fontDir() = dir; }
const std::string& Font::directory() { return fontDir(); }

std::shared_ptr<Font> Font::load(const std::string& path, float bakePixelHeight, std::string* error) {
  const FileText file = readFileText(path);
  if (!file.ok()) {
    if (error) *error = path + ": " + (file.status == FileReadStatus::Missing ? "font file not found" : file.problem());
    return nullptr;
  }
  const std::vector<unsigned char> ttf(file.text.begin(), file.text.end());
  stbtt_fontinfo info;
  // Checked first: stb_truetype follows the file's offsets wherever they point.
  const std::string problem = fontFileProblem(ttf.data(), ttf.size());
  if (!problem.empty() || !stbtt_InitFont(&info, ttf.data(), 0)) {
    if (error) *error = path + ": " + (problem.empty() ? "not a TrueType font" : problem);
    return nullptr;
  }
  auto font = std::shared_ptr<Font>(new Font());
  font->bake_ = bakePixelHeight;
  const float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  font->ascent_ = static_cast<float>(asc) * scale;
  font->descent_ = static_cast<float>(desc) * scale;
  font->lineGap_ = static_cast<float>(gap) * scale;

  std::vector<unsigned char> coverage(kAtlas * kAtlas, 0);
  std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
  stbtt_pack_context pc;
  stbtt_PackBegin(&pc, coverage.data(), kAtlas, kAtlas, 0, 1, nullptr);
  stbtt_PackSetOversampling(&pc, 1, 1);
  const int ok = stbtt_PackFontRange(&pc, ttf.data(), 0, bakePixelHeight, kFirst, kLast - kFirst + 1, packed.data());
  stbtt_PackEnd(&pc);
  if (!ok) {
    if (error) *error = path + ": glyphs do not fit the atlas at this size";
    return nullptr;
  }
  // The atlas's row 0 is its bottom row, as textures are sampled; stb packs top-down.
  font->atlas_ = std::make_shared<Texture2D>(kAtlas, kAtlas);
  auto& px = font->atlas_->mutablePixels();
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x)
      px[static_cast<std::size_t>((kAtlas - 1 - y) * kAtlas + x)] =
          Color32{255, 255, 255, coverage[static_cast<std::size_t>(y * kAtlas + x)]};
  font->atlas_->apply();
  font->atlas_->setWrapMode(WrapMode::Clamp);

  font->glyphs_.resize(packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph& g = font->glyphs_[i];
    const float inv = 1.0f / kAtlas;
    g.uv0 = Vec2(p.x0 * inv, 1.0f - p.y1 * inv);
    g.uv1 = Vec2(p.x1 * inv, 1.0f - p.y0 * inv);
    g.quad0 = Vec2(p.xoff, -p.yoff2);
    g.quad1 = Vec2(p.xoff2, -p.yoff);
    g.advance = p.xadvance;
  }
  return font;
}

std::shared_ptr<Font> Font::defaultFont(std::string* error) {
  static std::shared_ptr<Font> font;
  static std::string dirLoaded, failure;
  static bool tried = false;
  // A font that cannot be loaded is tried once per directory, not on every label's every frame.
  if (!tried || dirLoaded != fontDir()) {
    failure.clear();
    font = load(fontDir() + "/DejaVuSans.ttf", 48.0f, &failure);
    dirLoaded = fontDir();
    tried = true;
  }
  if (!font && error) *error = failure;
  return font;
}

const Font::Glyph* Font::glyph(std::uint32_t cp) const {
  if (cp < kFirst || cp > kLast) cp = '?';
  return &glyphs_[cp - kFirst];
}

float Font::lineWidth(const std::vector<std::uint32_t>& line, float scale) const {
  float w = 0;
  for (std::uint32_t cp : line) w += glyph(cp)->advance * scale;
  return w;
}

float Font::measure(const std::string& text, float size) const {
  const float scale = size / bake_;
  float widest = 0;
  for (const auto& line : decodeLines(text)) widest = std::max(widest, lineWidth(line, scale));
  return widest;
}

void Font::buildMesh(const std::string& text, float size, TextAlign align, TextVAlign valign, Color32 color,
                     Mesh& out) const {
  out.clear();
  const float scale = size / bake_;
  const auto lines = decodeLines(text);
  const float lineHeight = (ascent_ - descent_ + lineGap_) * scale;
  const float blockHeight = (ascent_ - descent_) * scale + lineHeight * static_cast<float>(lines.size() - 1);
  // Baseline of the first line relative to the anchor.
  float baseline = 0;
  switch (valign) {
    case TextVAlign::Top: baseline = -ascent_ * scale; break;
    case TextVAlign::Middle: baseline = blockHeight * 0.5f - ascent_ * scale; break;
    case TextVAlign::Bottom: baseline = blockHeight - ascent_ * scale; break;
    case TextVAlign::Baseline: baseline = 0; break;
  }
  for (const auto& line : lines) {
    const float w = lineWidth(line, scale);
    float pen = align == TextAlign::Left ? 0.0f : (align == TextAlign::Center ? -w * 0.5f : -w);
    for (std::uint32_t cp : line) {
      const Glyph& g = *glyph(cp);
      if (g.quad1.x > g.quad0.x) {
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        const Vec2 a = Vec2(pen, baseline) + g.quad0 * scale, b = Vec2(pen, baseline) + g.quad1 * scale;
        out.positions.insert(out.positions.end(), {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}});
        out.uvs.insert(out.uvs.end(), {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}});
        out.colors.insert(out.colors.end(), 4, color);
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
      pen += g.advance * scale;
    }
    baseline -= lineHeight;
  }
  out.normals.assign(out.positions.size(), Vec3(0.0f, 0.0f, -1.0f));
  out.markChanged();
}

}  // namespace pl
