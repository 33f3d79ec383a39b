// The effects rendered headless through the whole frame (scene data, cameras, hooks) and compared
// with tests/data/golden/effects/*.png, plus pixel checks that say what each picture must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EffectsScenes.h"
#include "Golden.h"
#include "effects/KaleidoscopeEffect.h"
#include "effects/WarpManager.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"

namespace game {
namespace {

using pl::Color32;
using pl::test::matchesGolden;

int channelDistance(Color32 a, Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class EffectsGolden : public pl::test::GlFixture {
 protected:
  int width() const override { return 160; }
  int height() const override { return 90; }
  void TearDown() override {
    engine = nullptr;
    GlFixture::TearDown();
  }

  void load(const std::string& scene) {
    files.loadInto(*engine_, scene, true);
    engine = engine_.get();
  }
  pl::Image frame(float dt = 1.0f / 60) {
    engine->step(dt);
    return screen();
  }
  pl::Object* find(const char* name) { return engine->scene().find(name); }

  test::SceneFile files;
  pl::Engine* engine = nullptr;  // the fixture's, once a scene is loaded
};

// --- The warp view ---

class WarpGolden : public EffectsGolden {
 protected:
  void SetUp() override {
    EffectsGolden::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    load(test::warpScene());
    engine->step(1.0f / 60);  // creation: the private material and the view image
    warp = find("WarpCamera")->getComponent<WarpManager>();
    material = find("WarpPlane")->getComponent<pl::SkinnedMeshRenderer>()->sharedMaterial().get();
    // The calm tiling and offset, as the game state sets them between runs.
    const pl::Vec3 s = find("WarpPlane")->localScale();
    const float t = (s.x + s.y) * 0.5f + 6.0f;
    material->setTextureScale("_MainTex", {t, t});
    material->setTextureOffset("_MainTex", {(1 - t) * 0.5f, (1 - t) * 0.5f});
  }
  // The view image as last rendered.
  pl::Image viewImage() {
    const int side = warp->rt->width();
    pl::Texture2D copy(side, side);
    pl::Graphics::setRenderTarget(warp->rt.get());
    EXPECT_TRUE(copy.readPixels(0, 0, side, side, 0, 0));
    pl::Graphics::setRenderTarget(nullptr);
    pl::Image img;
    img.width = side;
    img.height = side;
    img.pixels = copy.pixels();
    return img;
  }

  WarpManager* warp = nullptr;
  pl::Material* material = nullptr;
};

// The view image as the calm warp view must show it: its whole height across the screen's shorter
// side, centred, the same scale on both axes, continued in mirrored copies along the longer side,
// which are faded towards black by `mirrorDim` (the calm black) so that the real view reads first.
// Sampled here on the CPU the way the GPU filters (bilinear, mirrored repeat).
Color32 expectedCalmPixel(const pl::Image& view, int x, int y, int width, int height, float mirrorDim) {
  const float shorter = static_cast<float>(std::min(width, height));
  const float u = 0.5f + (static_cast<float>(x) + 0.5f - static_cast<float>(width) * 0.5f) / shorter;
  const float v = 0.5f + (static_cast<float>(y) + 0.5f - static_cast<float>(height) * 0.5f) / shorter;
  auto mirror = [](int i, int n) {
    const int period = 2 * n;
    i = ((i % period) + period) % period;
    return i < n ? i : period - 1 - i;
  };
  const float tx = u * static_cast<float>(view.width) - 0.5f, ty = v * static_cast<float>(view.height) - 0.5f;
  const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
  const float fx = tx - static_cast<float>(x0), fy = ty - static_cast<float>(y0);
  float rgb[3] = {0, 0, 0};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const Color32 c = view.at(mirror(x0 + dx, view.width), mirror(y0 + dy, view.height));
      const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
      rgb[0] += w * c.r;
      rgb[1] += w * c.g;
      rgb[2] += w * c.b;
    }
  const float outside = std::max({-u, u - 1.0f, -v, v - 1.0f, 0.0f});
  const float edge = std::clamp(outside / 0.02f, 0.0f, 1.0f);
  const float keep = 1.0f - mirrorDim * edge * edge * (3.0f - 2.0f * edge);
  auto byte = [&](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f * keep, 0.0f, 255.0f))); };
  return Color32{byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255};
}

// Pixels of the screen that differ noticeably from the calm expectation.
int pixelsOffTheCalmView(const pl::Image& shown, const pl::Image& view, float mirrorDim, int* worst) {
  int differing = 0;
  *worst = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const int d =
          channelDistance(shown.at(x, y), expectedCalmPixel(view, x, y, shown.width, shown.height, mirrorDim));
      *worst = std::max(*worst, d);
      if (d > 8) ++differing;
    }
  return differing;
}

// Calm on a 16:9 screen: the view image's full height, and mirrored copies beyond its sides.
TEST_F(WarpGolden, CalmViewShowsTheWorldCentredAndUndistorted) {
  const pl::Image shown = frame();
  const pl::Image view = viewImage();
  ASSERT_EQ(view.width, 160);
  int worst = 0;
  EXPECT_LT(pixelsOffTheCalmView(shown, view, material->getFloat("_MirrorDim"), &worst), 160 * 90 / 100)
      << "worst channel difference " << worst;
  // The world's landmarks are where the main camera put them: the red disc (at -5, 2.5 under a
  // half-height of 10) left of centre and up.
  const Color32 red = shown.at(80 - 22, 45 + 11);
  EXPECT_GT(red.r, 180);
  EXPECT_LT(red.g, 60);
  EXPECT_TRUE(matchesGolden("effects/calm_warp", shown));
  // The level material dims the copies; the red disc's mirror image left of the view is darker.
  ASSERT_GT(material->getFloat("_MirrorDim"), 0.3f);
  const Color32 mirrored = shown.at(80 - 45 - (45 - 22) + 1, 45 + 11);
  EXPECT_LT(mirrored.r, red.r / 2) << "the copy beyond the view's left edge is dimmed";
}

// Calm on a 9:16 screen: the view image's full width, with mirrored copies above and below.
class WarpGoldenPortrait : public WarpGolden {
  int width() const override { return 90; }
  int height() const override { return 160; }
};
TEST_F(WarpGoldenPortrait, CalmViewShowsTheWorldCentredAndUndistorted) {
  const pl::Image shown = frame();
  const pl::Image view = viewImage();
  ASSERT_EQ(view.width, 160);
  int worst = 0;
  EXPECT_LT(pixelsOffTheCalmView(shown, view, material->getFloat("_MirrorDim"), &worst), 160 * 90 / 100)
      << "worst channel difference " << worst;
}

double relativeLuminance(Color32 c) {
  auto lin = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The shader's properties do what their names say; the calm picture is the reference. Inversion
// turns hues to their complements and keeps brightness (the walls' contrast to the ground lives on
// through every flash); the black/white mapping recolours.
TEST_F(WarpGolden, InversionAndColourMappingRecolourThePicture) {
  const pl::Image calm = frame();
  material->setFloat("_InversionAmount", 1);
  const pl::Image inverted = frame();
  material->setFloat("_InversionAmount", 0);
  material->setColor("_BlackColor", pl::Color{0.2f, 0.0f, 0.4f, 1});
  material->setColor("_WhiteColor", pl::Color{1.0f, 1.0f, 0.0f, 1});
  const pl::Image mapped = frame();
  for (const auto& [x, y] : {std::pair{40, 65}, std::pair{80, 45}, std::pair{5, 5}, std::pair{110, 35}}) {
    const Color32 c = calm.at(x, y), inv = inverted.at(x, y), m = mapped.at(x, y);
    EXPECT_NEAR(relativeLuminance(inv), relativeLuminance(c), 0.01 + 0.05 * relativeLuminance(c))
        << "inverted at " << x << "," << y;
    const int top = std::max({c.r, c.g, c.b}), bottom = std::min({c.r, c.g, c.b});
    if (top - bottom > 60) {  // a clear hue: its strongest channel becomes the weakest
      const int strongest = c.r == top ? inv.r : c.g == top ? inv.g : inv.b;
      EXPECT_EQ(strongest, std::min({inv.r, inv.g, inv.b})) << "complement at " << x << "," << y;
    }
    auto map = [](int v, float black, float white) { return static_cast<int>(black * 255 + v * (white - black)); };
    EXPECT_NEAR(m.r, map(c.r, 0.2f, 1.0f), 3) << x << "," << y;
    EXPECT_NEAR(m.g, map(c.g, 0.0f, 1.0f), 3) << x << "," << y;
    EXPECT_NEAR(m.b, map(c.b, 0.4f, 0.0f), 3) << x << "," << y;
  }
}

// During a run: noise, the psychedelic swirl and two deformation targets at once. The clock is the
// engine's fixed one, so the picture is the same on every run.
TEST_F(WarpGolden, AnimatedViewWithEveryEffect) {
  const pl::Image calm = frame();
  material->setFloat("_NoiseAmount", 0.8f);
  material->setFloat("_NoiseScale", 6);
  material->setFloat("_PsychedelicAmount", 0.6f);
  material->setFloat("_PsychedelicScale", 8);
  auto* plane = find("WarpPlane")->getComponent<pl::SkinnedMeshRenderer>();
  plane->setBlendShapeWeight(2, 60);  // twist
  plane->setBlendShapeWeight(0, 40);  // bulge
  const pl::Image animated = frame();
  int changed = 0;
  for (std::size_t i = 0; i < calm.pixels.size(); ++i)
    changed += channelDistance(calm.pixels[i], animated.pixels[i]) > 24;
  EXPECT_GT(changed, static_cast<int>(calm.pixels.size() / 8))
      << "the effects change the picture well beyond its edges";
  EXPECT_TRUE(matchesGolden("effects/warp_animated", animated, 8, 0.01));
}

// Each deformation target moves the picture on screen, and weight 0 is the calm picture again.
TEST_F(WarpGolden, EveryDeformationTargetShowsOnScreen) {
  const pl::Image calm = frame();
  auto* plane = find("WarpPlane")->getComponent<pl::SkinnedMeshRenderer>();
  for (int target = 0; target < 7; ++target) {
    plane->setBlendShapeWeight(target, 100);
    const pl::Image deformed = frame();
    plane->setBlendShapeWeight(target, 0);
    int changed = 0;
    for (std::size_t i = 0; i < calm.pixels.size(); ++i)
      changed += channelDistance(calm.pixels[i], deformed.pixels[i]) > 24;
    EXPECT_GT(changed, 160 * 90 / 50) << "deformation target " << target;
  }
  const pl::Image again = frame();
  int changed = 0;
  for (std::size_t i = 0; i < calm.pixels.size(); ++i) changed += channelDistance(calm.pixels[i], again.pixels[i]) > 8;
  EXPECT_EQ(changed, 0);
}

// --- The kaleidoscopes ---

struct Pattern {
  const char* name;
  const char* component;  // JSON of the effect
};

class KaleidoscopeGolden : public EffectsGolden, public ::testing::WithParamInterface<Pattern> {
 protected:
  void TearDown() override {
    for (const char* n : {"Camera", "Indie"})
      if (engine)
        if (pl::Object* o = find(n))
          for (const auto& c : o->components()) c->setEnabled(false);  // drop the class-wide materials
    EffectsGolden::TearDown();
  }
};

TEST_P(KaleidoscopeGolden, Pattern) {
  load(test::effectScene(GetParam().component));
  const pl::Image img = frame();
  EXPECT_EQ(img.at(0, 0), (Color32{0, 0, 0, 255})) << "outside the pattern the target is black";
  EXPECT_TRUE(matchesGolden(std::string("effects/") + GetParam().name, img));
}

INSTANTIATE_TEST_SUITE_P(
    ImageEffect, KaleidoscopeGolden,
    ::testing::Values(Pattern{"kaleidoscope_circle", R"({ "type": "KaleidoscopeEffect" })"},
                      Pattern{"kaleidoscope_circle_8_turned", R"({ "type": "KaleidoscopeEffect", "number": 8,
                          "angle": 20, "radius": 0.45, "center": [0.45, 0.5], "scale": 1.5 })"},
                      Pattern{"kaleidoscope_triangle60", R"({ "type": "KaleidoscopeEffect",
                          "effectType": "Triangle60Tiling", "number": 2, "radius": 0.22 })"},
                      Pattern{"kaleidoscope_triangle90", R"({ "type": "KaleidoscopeEffect",
                          "effectType": "Triangle90Tiling", "number": 2, "radius": 0.2, "angle": 15 })"},
                      Pattern{"kaleidoscope_indie_triangle60", R"({ "type": "KaleidoscopeIndieEffect",
                          "effectType": "Triangle60Tiling", "number": 2, "radius": 0.22 })"}),
    [](const ::testing::TestParamInfo<Pattern>& info) { return std::string(info.param.name); });

// The default wedge fan: the upward wedge is the source itself, its neighbour its mirror image.
TEST_F(KaleidoscopeGolden, CircleWedgesCopyAndMirrorTheSource) {
  load(test::effectScene(R"({ "type": "KaleidoscopeEffect" })"));
  auto* effect = find("Camera")->getComponent<KaleidoscopeEffect>();
  effect->setEnabled(false);
  const pl::Image source = frame();
  effect->setEnabled(true);
  const pl::Image img = frame();
  const float cx = 80, cy = 45;
  auto at = [&](const pl::Image& im, float phi, float rho) {
    const float r = glm::radians(phi);
    // One unit of distance is one target height (90 px) in both directions.
    return im.at(static_cast<int>(cx + rho * 90 * std::sin(r)), static_cast<int>(cy + rho * 90 * std::cos(r)));
  };
  for (float rho : {0.15f, 0.3f, 0.4f}) {
    EXPECT_LE(channelDistance(at(img, 0, rho), at(source, 0, rho)), 6) << "upward wedge, distance " << rho;
    EXPECT_LE(channelDistance(at(img, 10, rho), at(source, 10, rho)), 6) << "upward wedge, distance " << rho;
    EXPECT_LE(channelDistance(at(img, 60, rho), at(source, 0, rho)), 6) << "the neighbour mirrors it";
    EXPECT_LE(channelDistance(at(img, 50, rho), at(source, 10, rho)), 6) << "the neighbour mirrors it";
  }
}

// On a camera over the right half of the screen, the copy and the pattern stay inside its
// rectangle, centred on it; the left half keeps what the camera below drew.
TEST_F(KaleidoscopeGolden, IndieEffectOnPartOfTheScreen) {
  load(R"({ "objects": [)" + test::worldObjects() + "," + test::centreObjects() + R"(,
    { "name": "Below", "position": [0, 0, -10], "components": [ { "type": "Camera", "depth": -1,
        "backgroundColor": [0.3, 0.3, 0.3, 1] } ] },
    { "name": "Indie", "position": [0, 0, -10], "components": [ { "type": "Camera", "rect": [0.5, 0, 0.5, 1],
        "orthographicSize": 5, "backgroundColor": [0.12, 0.1, 0.2, 1] },
      { "type": "KaleidoscopeIndieEffect", "radius": 0.45 } ] } ] })");
  const pl::Image img = frame();
  auto* effect = find("Indie")->getComponent<KaleidoscopeIndieEffect>();
  ASSERT_TRUE(effect->cachedTexture());
  EXPECT_EQ(effect->cachedTexture()->width(), 80);
  EXPECT_EQ(effect->cachedTexture()->height(), 90);
  EXPECT_EQ(img.at(81, 1), (Color32{0, 0, 0, 255})) << "the pattern's own black clear, inside the rectangle";
  EXPECT_NE(img.at(2, 88), (Color32{0, 0, 0, 255})) << "left of the rectangle the camera below shows";
  // The hexagon's top edge is horizontal at cos 30 * 0.45 * 90 px above the rectangle's centre (120, 45).
  const int top = 45 + static_cast<int>(0.45f * 90 * std::cos(glm::radians(30.0f)));
  EXPECT_NE(img.at(120, top - 2), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(img.at(120, top + 2), (Color32{0, 0, 0, 255}));
  EXPECT_TRUE(matchesGolden("effects/kaleidoscope_indie_part", img));
}

}  // namespace
}  // namespace game
