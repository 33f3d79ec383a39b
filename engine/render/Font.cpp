/*
 * Turns a TrueType file into glyph atlas textures and lays text out as quads that sample them.
 * Loading checks the bytes, keeps them and bakes the reference atlas; later bakes parse the kept
 * bytes again. Building a mesh picks or bakes an atlas for the wanted pixel height, falls back on
 * the reference atlas if that fails, and scales its pixel metrics to the caller's units. The cache
 * of sized atlases changes inside const calls without a lock, so one Font must not build meshes on
 * two threads at once.
 */
#include "engine/render/Font.h"

#include "engine/core/FileText.h"
#include "engine/render/FontCheck.h"
#include "engine/render/RenderContext.h"

// Required for: rasterising and packing glyphs (Debian's libstb-dev; implementation compiled here).
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace pl {
namespace {

constexpr int kFirst = 32, kLast = 255, kMinAtlas = 128, kMaxAtlas = 4096;
constexpr float kMinBake = 6.0f, kMaxBake = 160.0f;  // larger text is scaled up from 160 px
constexpr std::size_t kMaxSizedAtlases = 20;

// The current engine's font folder and default font.
RenderContext::Fonts& fonts(const char* function) { return RenderContext::current("Font", function).fonts; }

// UTF-8 to codepoints, one vector per line; malformed bytes become '?'.
std::vector<std::vector<std::uint32_t>> decodeLines(const std::string& text) {
  // Starts with one line, so empty text still yields a line and buildMesh can subtract 1 from the
  // count.
  std::vector<std::vector<std::uint32_t>> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = '?';
    std::size_t len = 1;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      // The bytes C3 A9 give (3 << 6) | 0x29 = 233. Longer sequences are skipped whole as one '?',
      // which is what the atlas would show for them anyway.
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0) len = 3;
    else if ((c & 0xF8) == 0xF0) len = 4;
    i += len;
    if (cp == '\n') lines.emplace_back();
    else lines.back().push_back(cp);
  }
  return lines;
}

}  // namespace

void Font::setDirectory(const std::string& dir) { fonts(__func__).directory = dir; }
const std::string& Font::directory() { return fonts(__func__).directory; }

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
  // Must be set before bake, which parses ttf_ and not the local copy.
  font->ttf_ = ttf;
  if (!font->bake(bakePixelHeight, font->base_)) {
    if (error) *error = path + ": glyphs do not fit the atlas at this size";
    return nullptr;
  }
  return font;
}

bool Font::bake(float pixelHeight, Atlas& out) const {
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf_.data(), 0)) return false;
  out.bake = pixelHeight;
  // The scale maps ascent minus descent to pixelHeight. With ascent 1900, descent -500 and a
  // height of 48 it is 0.02, giving 38 and -10 pixels; descent stays negative below the baseline.
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  out.ascent = static_cast<float>(asc) * scale;
  out.descent = static_cast<float>(desc) * scale;
  out.lineGap = static_cast<float>(gap) * scale;

  // The smallest square power of two the glyphs pack into: a few hundred KiB for body text.
  std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
  std::vector<unsigned char> coverage;
  int side = kMinAtlas;
  // Tries sides 128, 256 and so on up to 4096. Packing reports 0 when some glyph found no room,
  // and the whole range is then packed again at twice the side.
  for (;; side *= 2) {
    if (side > kMaxAtlas) return false;
    coverage.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    stbtt_pack_context pc;
    // The padding of 1 pixel keeps filtered sampling from picking up a neighbouring glyph.
    stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 1, nullptr);
    stbtt_PackSetOversampling(&pc, 1, 1);
    const int ok = stbtt_PackFontRange(&pc, ttf_.data(), 0, pixelHeight, kFirst, kLast - kFirst + 1, packed.data());
    stbtt_PackEnd(&pc);
    if (ok) break;
  }
  // The atlas's row 0 is its bottom row, as textures are sampled; stb packs top-down.
  out.texture = std::make_shared<Texture2D>(side, side);
  auto& px = out.texture->mutablePixels();
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      px[static_cast<std::size_t>((side - 1 - y) * side + x)] =
          Color32{255, 255, 255, coverage[static_cast<std::size_t>(y * side + x)]};
  out.texture->apply();
  out.texture->setWrapMode(WrapMode::Clamp);

  out.glyphs.resize(packed.size());
  const float inv = 1.0f / static_cast<float>(side);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph& g = out.glyphs[i];
    // The flip of the rows swaps top and bottom: in a 128 atlas, y0 = 32 and y1 = 64 become v =
    // 0.75 at the top and 0.5 at the bottom.
    g.uv0 = Vec2(p.x0 * inv, 1.0f - p.y1 * inv);
    g.uv1 = Vec2(p.x1 * inv, 1.0f - p.y0 * inv);
    // stb's offsets run downwards from the baseline; negating them makes y up, so yoff2, the
    // bottom edge, goes to quad0.
    g.quad0 = Vec2(p.xoff, -p.yoff2);
    g.quad1 = Vec2(p.xoff2, -p.yoff);
    g.advance = p.xadvance;
  }
  return true;
}

// Infinity and NaN count as 6 px. 20.4 gives 20, 34 gives 4 * round(8.5) = 36, and 500 gives 160.
// The result is a whole number, which lets atlasFor use it as an int key.
float Font::bakeHeightFor(float pixelHeight) {
  const float h = std::clamp(std::isfinite(pixelHeight) ? pixelHeight : kMinBake, kMinBake, kMaxBake);
  // Whole pixels for small text, where a pixel shows; steps of 4 above, so an animated size
  // bakes a handful of atlases, drawn at most 6% off their size.
  return h <= 32.0f ? std::round(h) : 4.0f * std::round(h / 4.0f);
}

const Font::Atlas& Font::atlasFor(float pixelHeight) const {
  // Written as a negation so that NaN also takes the reference atlas.
  if (!(pixelHeight > 0)) return base_;
  const float height = bakeHeightFor(pixelHeight);
  if (height == base_.bake) return base_;
  ++useClock_;
  const int key = static_cast<int>(height);
  if (auto it = sized_.find(key); it != sized_.end()) {
    it->second.lastUse = useClock_;
    return it->second;
  }
  Atlas fresh;
  // Baked before anything is evicted, so a failed bake leaves the cache as it was.
  if (!bake(height, fresh)) return base_;
  if (sized_.size() >= kMaxSizedAtlases) {
    auto oldest = sized_.begin();
    for (auto it = sized_.begin(); it != sized_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    sized_.erase(oldest);  // textures still drawn with stay alive with their holders
  }
  fresh.lastUse = useClock_;
  // Map entries stay in place when others come or go, so the reference holds until this entry
  // itself is evicted.
  return sized_.emplace(key, std::move(fresh)).first->second;
}

std::shared_ptr<Font> Font::defaultFont(std::string* error) {
  RenderContext::Fonts& f = fonts(__func__);
  // A font that cannot be loaded is tried once per directory, not on every label's every frame.
  if (!f.tried || f.loadedFrom != f.directory) {
    f.failure.clear();
    // The message is kept in f.failure, so later calls that skip the load can still report why
    // there is no font.
    f.font = load(f.directory + "/DejaVuSans.ttf", 48.0f, &f.failure);
    f.loadedFrom = f.directory;
    f.tried = true;
  }
  if (!f.font && error) *error = f.failure;
  return f.font;
}

const Font::Glyph& Font::Atlas::glyph(std::uint32_t cp) const {
  // Control characters other than the newline, a tab for instance, also end up as '?'.
  if (cp < kFirst || cp > kLast) cp = '?';
  return glyphs[cp - kFirst];
}

float Font::Atlas::lineWidth(const std::vector<std::uint32_t>& line, float scale) const {
  float w = 0;
  for (std::uint32_t cp : line) w += glyph(cp).advance * scale;
  return w;
}

float Font::measure(const std::string& text, float size) const {
  const float scale = size / base_.bake;
  float widest = 0;
  for (const auto& line : decodeLines(text)) widest = std::max(widest, base_.lineWidth(line, scale));
  return widest;
}

const std::shared_ptr<Texture2D>& Font::buildMesh(const std::string& text, float size, TextAlign align,
                                                  TextVAlign valign, Color32 color, Mesh& out,
                                                  float pixelsPerUnit) const {
  out.clear();
  const bool toPixels = pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit);
  const Atlas& a = atlasFor(toPixels ? size * pixelsPerUnit : 0.0f);
  // Converts atlas pixels to the caller's units. A size of 0.5 at 100 pixels per unit wants 50 px,
  // gets the 52 px atlas and scales by 0.5 / 52.
  const float scale = size / a.bake;
  // Pens on whole target pixels keep glyphs drawn at their baked size as sharp as they were baked.
  auto snap = [&](float x) { return toPixels ? std::round(x * pixelsPerUnit) / pixelsPerUnit : x; };
  const auto lines = decodeLines(text);
  const float lineHeight = (a.ascent - a.descent + a.lineGap) * scale;
  // The line gap counts between lines only, not after the last one.
  const float blockHeight = (a.ascent - a.descent) * scale + lineHeight * static_cast<float>(lines.size() - 1);
  // Baseline of the first line relative to the anchor.
  float baseline = 0;
  switch (valign) {
    case TextVAlign::Top: baseline = -a.ascent * scale; break;
    // With ascent 38, descent -10 and scale 1, a single line gets baseline 24 - 38 = -14 and so
    // spans 24 to -24.
    case TextVAlign::Middle: baseline = blockHeight * 0.5f - a.ascent * scale; break;
    case TextVAlign::Bottom: baseline = blockHeight - a.ascent * scale; break;
    case TextVAlign::Baseline: baseline = 0; break;
  }
  for (const auto& line : lines) {
    const float w = a.lineWidth(line, scale);
    float pen = align == TextAlign::Left ? 0.0f : (align == TextAlign::Center ? -w * 0.5f : -w);
    // Only the drawn position is rounded. The running baseline, like the pen below, stays exact,
    // so rounding errors do not add up along the text.
    const float y = snap(baseline);
    for (std::uint32_t cp : line) {
      const Glyph& g = a.glyph(cp);
      // A glyph without width, such as a space, adds no quad but still moves the pen.
      if (g.quad1.x > g.quad0.x) {
        // Taken before the corners are appended, since the six indices count from the quad's first
        // vertex. Positions and uvs must list the corners in the same order, starting at the
        // bottom left.
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        const Vec2 at(snap(pen), y);
        const Vec2 p0 = at + g.quad0 * scale, p1 = at + g.quad1 * scale;
        out.positions.insert(out.positions.end(), {{p0.x, p0.y, 0}, {p1.x, p0.y, 0}, {p1.x, p1.y, 0}, {p0.x, p1.y, 0}});
        out.uvs.insert(out.uvs.end(), {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}});
        out.colors.insert(out.colors.end(), 4, color);
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
      pen += g.advance * scale;
    }
    baseline -= lineHeight;
  }
  // Normals face -z, towards a camera that looks along +z.
  out.normals.assign(out.positions.size(), Vec3(0.0f, 0.0f, -1.0f));
  out.markChanged();
  // A reference into the atlas, possibly a cached one: a caller that keeps the texture past later
  // buildMesh calls must copy the pointer.
  return a.texture;
}

}  // namespace pl
