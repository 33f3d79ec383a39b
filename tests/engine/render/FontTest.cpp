/*
 * Checks text layout and glyph atlases through the meshes that a font builds, reading positions
 * and texture coordinates back from the vertices. The fixture holds an Engine and the default
 * font, and the font directory has to be set before that font is asked for. Tests outside the
 * fixture load a font by path or set up an Engine of their own. Expected values are given relative
 * to the text size or width where they can be, so they hold at any scale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Font.h"

namespace pl {
namespace {

class FontTest : public ::testing::Test {
 protected:
  Engine engine;  // the renderer state the default font belongs to
  // The ASSERT ends the set-up with a fatal failure, and GoogleTest then skips the test body, so
  // the tests can use the font without a null check.
  void SetUp() override {
    Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
    std::string err;
    font = Font::defaultFont(&err);
    ASSERT_TRUE(font) << err;
  }
  // Declared after the engine, so it is released before the engine is destroyed.
  std::shared_ptr<Font> font;
};

// Starts inside out, so the first point sets both corners. An empty mesh leaves min above max.
struct Bounds {
  Vec2 min{1e9f}, max{-1e9f};
};
Bounds bounds(const Mesh& m) {
  Bounds b;
  for (const Vec3& p : m.positions) {
    b.min = glm::min(b.min, Vec2(p));
    b.max = glm::max(b.max, Vec2(p));
  }
  return b;
}

TEST_F(FontTest, WidthScalesWithSizeAndLength) {
  EXPECT_GT(font->measure("12345", 1), font->measure("123", 1));
  EXPECT_NEAR(font->measure("123", 2), 2 * font->measure("123", 1), 1e-4f);
  EXPECT_FLOAT_EQ(font->measure("12\n12345", 1), font->measure("12345", 1)) << "the widest line";
  EXPECT_EQ(font->measure("", 1), 0.0f);
}

TEST_F(FontTest, OneQuadPerVisibleGlyph) {
  Mesh m;
  font->buildMesh("A B\nC", 1, TextAlign::Left, TextVAlign::Baseline, Color32{255, 0, 0, 255}, m);
  // Three visible glyphs with 4 vertices and 2 triangles each: 12 and 6.
  EXPECT_EQ(m.positions.size(), 12u);  // the space has no quad
  EXPECT_EQ(m.triangleCount(), 6u);
  EXPECT_EQ(m.colors.front(), (Color32{255, 0, 0, 255}));
  // Y grows upwards and the first baseline is at 0, so at size 1 a minimum under -0.5 has to come
  // from the C.
  const Bounds b = bounds(m);
  EXPECT_LT(b.min.y, -0.5f) << "the second line sits below the first";
}

// Text drawn at a known pixel size samples an atlas baked at that size: each glyph's quad covers as
// many pixels as its atlas texels, and starts on a whole pixel.
TEST_F(FontTest, TextAtAPixelSizeSamplesAnAtlasBakedAtThatSize) {
  // Sizes that are baked exactly: whole pixels up to 32, multiples of 4 above. A size of 35 would
  // use an atlas of 36, and its quads would not match their texels.
  for (const float pixels : {13.0f, 30.0f, 60.0f, 120.0f}) {
    Mesh m;
    const std::shared_ptr<Texture2D>& atlas =
        font->buildMesh("Best 42", pixels, TextAlign::Center, TextVAlign::Middle, Color32{}, m, 1.0f);
    ASSERT_TRUE(atlas);
    EXPECT_NE(atlas, font->atlas()) << pixels << " px is not the reference height";
    ASSERT_FALSE(m.positions.empty());
    // Each quad is 4 vertices in a row, with q and q + 2 at opposite corners. Texture coordinates
    // run from 0 to 1, so the atlas size turns their difference into texels.
    for (std::size_t q = 0; q < m.positions.size(); q += 4) {
      const Vec2 size = Vec2(m.positions[q + 2] - m.positions[q]);
      const Vec2 texels = (m.uvs[q + 2] - m.uvs[q]) * Vec2(atlas->width(), atlas->height());
      EXPECT_NEAR(size.x, texels.x, 1e-3f) << pixels;
      EXPECT_NEAR(size.y, texels.y, 1e-3f) << pixels;
      EXPECT_FLOAT_EQ(m.positions[q].x, std::round(m.positions[q].x)) << pixels;
    }
    // Other text and another alignment at the same size must give the same atlas.
    Mesh again;
    EXPECT_EQ(font->buildMesh("x", pixels, TextAlign::Left, TextVAlign::Top, Color32{}, again, 1.0f), atlas)
        << "baked once per size";
  }
  Mesh world;
  EXPECT_EQ(font->buildMesh("1", 0.7f, TextAlign::Left, TextVAlign::Top, Color32{}, world), font->atlas())
      << "without a pixel size: the reference atlas, scaled";
}

TEST(Font, BakeHeightsAreWholePixelsThenStepsOfFour) {
  // Above 32 the nearest multiple of 4 is taken: 33 / 4 = 8.25 gives 32, 35 / 4 = 8.75 gives 36.
  // The result stays within 6 and 160, and NaN, which no comparison would catch, gives 6.
  const std::vector<std::pair<float, float>> cases = {{13.4f, 13}, {32, 32},   {33, 32}, {35, 36}, {61, 60},
                                                      {2, 6},      {500, 160}, {NAN, 6}, {-4, 6}};
  for (const auto& [drawn, baked] : cases) EXPECT_EQ(Font::bakeHeightFor(drawn), baked) << drawn;
}

TEST(Font, AFewSizedAtlasesAreKept) {
  std::string err;
  auto font = Font::load(std::string(POLYLOOP_BUILD_FONT_DIR) + "/DejaVuSans.ttf", 48, &err);
  ASSERT_TRUE(font) << err;
  Mesh m;
  // A copy of the pointer, not a reference, so the atlas stays alive whatever the font drops.
  const std::shared_ptr<Texture2D> first = font->buildMesh("0", 10, TextAlign::Left, TextVAlign::Top, Color32{}, m, 1);
  // Heights 10 to 32 alone are 23 different atlases, more than the 20 that may be kept.
  for (int px = 11; px < 40; ++px)
    font->buildMesh("0", static_cast<float>(px), TextAlign::Left, TextVAlign::Top, Color32{}, m, 1);
  EXPECT_LE(font->sizedAtlasCount(), 20u) << "an animated size does not fill memory";
  EXPECT_GT(first->width(), 0) << "an atlas dropped from the cache lives on with its holder";
}

struct AlignCase {
  TextAlign align;
  TextVAlign valign;
  float centreX;  // of the ink, in units of the text width, relative to the anchor
  float centreY;  // of the ink, in units of the size
};
class Alignment : public ::testing::TestWithParam<AlignCase> {};
TEST_P(Alignment, PlacesTheTextAroundTheAnchor) {
  Engine engine;  // the renderer state these calls work on
  auto font = [] {
    Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
    return Font::defaultFont();
  }();
  ASSERT_TRUE(font);
  Mesh m;
  // Two equal digits keep the ink nearly symmetric, so its centre shows the alignment. On the
  // baseline at size 10 they reach about 6.3, which puts the centre near 3.1, or 0.31 of the size.
  font->buildMesh("88", 10, GetParam().align, GetParam().valign, Color32{}, m);
  const Bounds b = bounds(m);
  const float w = font->measure("88", 10);
  EXPECT_NEAR((b.min.x + b.max.x) * 0.5f / w, GetParam().centreX, 0.06f);
  EXPECT_NEAR((b.min.y + b.max.y) * 0.5f / 10, GetParam().centreY, 0.06f);
}
// Digits sit on the baseline and reach about 0.63 of the size (ascent minus descent) above it.
INSTANTIATE_TEST_SUITE_P(Font, Alignment,
                         ::testing::Values(AlignCase{TextAlign::Left, TextVAlign::Baseline, 0.5f, 0.31f},
                                           AlignCase{TextAlign::Center, TextVAlign::Baseline, 0.0f, 0.31f},
                                           AlignCase{TextAlign::Right, TextVAlign::Baseline, -0.5f, 0.31f},
                                           AlignCase{TextAlign::Center, TextVAlign::Middle, 0.0f, 0.0f},
                                           AlignCase{TextAlign::Center, TextVAlign::Top, 0.0f, -0.5f},
                                           AlignCase{TextAlign::Center, TextVAlign::Bottom, 0.0f, 0.5f}));

TEST(Font, MissingFileIsNamed) {
  std::string err;
  EXPECT_FALSE(Font::load("/nonexistent/Font.ttf", 32, &err));
  EXPECT_EQ(err, "/nonexistent/Font.ttf: font file not found");
  // This file exists, so the refusal comes from its contents and not from its path.
  EXPECT_FALSE(Font::load(std::string(POLYLOOP_ASSET_DIR) + "/shaders/Unlit.vert", 32, &err));
  EXPECT_NE(err.find("not a TrueType font"), std::string::npos);
}

}  // namespace
}  // namespace pl
