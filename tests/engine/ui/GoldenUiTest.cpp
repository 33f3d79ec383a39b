// A canvas drawn headless through Mesa and compared with tests/data/golden/ui_canvas.png.
#include "../render/Golden.h"
#include "UiFixture.h"
#include "engine/render/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiPainter.h"

using namespace pltest;
using pl::Color;
using pl::Color32;
using pl::Vec2;

namespace {

class DebugButton : public pl::Component, public pl::GuiHandler {
  PL_COMPONENT(DebugButton)
 public:
  static void describe(pl::Describe<DebugButton>&) {}
  void onGUI() override { pl::Gui::button({100, 4, 56, 18}, "Gen"); }
};

class GoldenUi : public pl::test::GlFixture {
 protected:
  int width() const override { return 160; }
  int height() const override { return 120; }
};

// A panel with a checker sprite, a half-faded red square, a yellow label and a button with its own
// label, at scale 1 (reference 160 x 120), then an immediate-mode button over the top-right corner.
TEST_F(GoldenUi, CanvasWithImageLabelAndButton) {
  pl::Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
  pl::registerUiComponents();
  pl::Engine& engine = *engine_;
  pl::installRenderer(engine);
  pl::installUi();
  pl::Scene& scene = engine.scene();

  pl::Object* root = scene.createObject("Canvas");
  root->addComponent<pl::Canvas>()->referenceResolution = Vec2(160, 120);
  pl::Object* panel = scene.createObject("Panel", root);
  auto* pr = panel->addComponent<pl::RectTransform>();
  pr->anchorMin = {0, 0};
  pr->anchorMax = {1, 1};
  pr->sizeDelta = {-20, -20};  // (10, 10) to (150, 110)
  panel->addComponent<pl::UIImage>()->color = Color{0.2f, 0.4f, 0.8f, 1};

  auto place = [&](pl::Object* parent, const char* name, Vec2 at, Vec2 size) {
    pl::Object* o = scene.createObject(name, parent);
    auto* r = o->addComponent<pl::RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0, 0);
    r->anchoredPosition = at;
    r->sizeDelta = size;
    return o;
  };
  // Panel-relative positions; the panel starts at (10, 10) on screen.
  auto checker = std::make_shared<pl::Texture2D>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      checker->setPixel(x, y, (x + y) % 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255});
  checker->setFilterMode(pl::FilterMode::Point);
  checker->apply();
  place(panel, "Sprite", {10, 50}, {32, 32})->addComponent<pl::UIImage>()->setSprite(checker);

  // A 2:1 sprite kept at its aspect in a square: 24 x 12, centred, so (10, 6) of the box is empty.
  auto wide = std::make_shared<pl::Texture2D>(2, 1, Color32{255, 128, 0, 255});
  auto* keep = place(panel, "Wide", {104, 50}, {24, 24})->addComponent<pl::UIImage>();
  keep->setSprite(wide);
  keep->preserveAspect = true;

  pl::Object* faded = place(panel, "Faded", {10, 10}, {32, 32});
  faded->addComponent<pl::UIImage>()->color = Color{1, 0, 0, 1};
  faded->addComponent<pl::CanvasGroup>()->alpha = 0.5f;

  pl::Object* title = place(panel, "Title", {50, 70}, {80, 24});
  auto* tl = title->addComponent<pl::Label>();
  tl->text = "Score 42";
  tl->fontSize = 14;
  tl->color = Color{1, 0.85f, 0, 1};

  pl::Object* button = place(panel, "Button", {60, 10}, {70, 30});
  button->addComponent<pl::UIImage>()->color = Color{0.85f, 0.85f, 0.85f, 1};
  button->addComponent<pl::Button>();
  auto* bl = scene.createObject("Text", button)->addComponent<pl::Label>();
  bl->text = "OK";
  bl->fontSize = 16;
  bl->color = Color{0.1f, 0.1f, 0.1f, 1};

  scene.createObject("Overlay")->addComponent<DebugButton>();

  const std::size_t before = pl::UiPainter::quadsDrawn();
  engine.step(1.0f / 60.0f);
  EXPECT_GT(pl::UiPainter::quadsDrawn(), before);
  const pl::Image img = screen();

  EXPECT_EQ(img.at(15, 15), (Color32{51, 102, 204, 255})) << "the panel";
  // Half red over the panel: (0.5 + 0.1, 0.2, 0.4).
  const Color32 f = img.at(36, 36);
  EXPECT_NEAR(f.r, 153, 2);
  EXPECT_NEAR(f.g, 51, 2);
  EXPECT_NEAR(f.b, 102, 2);
  // Checker cells are 8 pixels: the sprite's bottom-left cell is black, the next one white.
  EXPECT_EQ(img.at(24, 64), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(img.at(32, 64), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(img.at(5, 5), (Color32{0, 0, 0, 255})) << "outside the canvas's panel: the cleared screen";
  // The wide sprite's box is (114, 60) to (138, 84) on screen; the sprite fills y 66..78.
  EXPECT_EQ(img.at(126, 72), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(img.at(126, 63), (Color32{51, 102, 204, 255})) << "above and below the kept aspect: the panel";
  EXPECT_EQ(img.at(126, 81), (Color32{51, 102, 204, 255}));
  EXPECT_TRUE(pl::test::matchesGolden("ui_canvas", img, 8, 0.01));
}

}  // namespace
