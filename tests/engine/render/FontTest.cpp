#include <gtest/gtest.h>

#include "engine/render/Font.h"

namespace pl {
namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
    std::string err;
    font = Font::defaultFont(&err);
    ASSERT_TRUE(font) << err;
  }
  std::shared_ptr<Font> font;
};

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
  EXPECT_EQ(m.positions.size(), 12u);  // the space has no quad
  EXPECT_EQ(m.triangleCount(), 6u);
  EXPECT_EQ(m.colors.front(), (Color32{255, 0, 0, 255}));
  const Bounds b = bounds(m);
  EXPECT_LT(b.min.y, -0.5f) << "the second line sits below the first";
}

struct AlignCase {
  TextAlign align;
  TextVAlign valign;
  float centreX;  // of the ink, in units of the text width, relative to the anchor
  float centreY;  // of the ink, in units of the size
};
class Alignment : public ::testing::TestWithParam<AlignCase> {};
TEST_P(Alignment, PlacesTheTextAroundTheAnchor) {
  auto font = [] {
    Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
    return Font::defaultFont();
  }();
  ASSERT_TRUE(font);
  Mesh m;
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
  EXPECT_FALSE(Font::load(std::string(POLYLOOP_ASSET_DIR) + "/shaders/Unlit.vert", 32, &err));
  EXPECT_NE(err.find("not a TrueType font"), std::string::npos);
}

}  // namespace
}  // namespace pl
