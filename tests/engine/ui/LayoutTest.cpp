// Canvas scaling and anchored layout.
#include <cmath>
#include <map>

#include "UiFixture.h"

using namespace pltest;
using pl::FloatRect;
using pl::Vec2;

namespace {

// Compares the four fields one by one with a tolerance of 1e-3, because scaled float arithmetic
// need not land on exact values. The checks are non-fatal, so one call can report several wrong
// fields, each tagged with `what`.
void expectRect(const FloatRect& actual, const FloatRect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// One row of the scale table. The constant-pixel-size row expects the 1.5 that the test puts in
// scaleFactor, so changing that value there means changing the row too.
struct ScaleCase {
  const char* name;
  pl::CanvasScaleMode mode;
  pl::ScreenMatchMode match;
  float matchWidthOrHeight;
  Vec2 screen;
  // Screen pixels per canvas unit.
  float expected;
};

// Reference 800 x 600. At 1600 x 900 the width ratio is 2 and the height ratio 1.5.
const ScaleCase kScales[] = {
    {"constant pixel size ignores the screen",
     pl::CanvasScaleMode::ConstantPixelSize,
     pl::ScreenMatchMode::Expand,
     0,
     {1600, 900},
     1.5f},
    {"match width",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     0,
     {1600, 900},
     2.0f},
    {"match height",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     1,
     {1600, 900},
     1.5f},
    // 2^((log2 2 + log2 1.5) / 2) = sqrt(3)
    {"halfway, in log space",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     0.5f,
     {1600, 900},
     1.7320508f},
    {"twice as wide, half as high, halfway",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     0.5f,
     {1600, 300},
     1.0f},
    {"match beyond 1 is clamped",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     3,
     {1600, 900},
     1.5f},
    {"expand keeps the reference area on screen",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::Expand,
     0,
     {1600, 900},
     1.5f},
    {"shrink fills the screen",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::Shrink,
     0,
     {1600, 900},
     2.0f},
    {"the reference screen is scale 1",
     pl::CanvasScaleMode::ScaleWithScreenSize,
     pl::ScreenMatchMode::MatchWidthOrHeight,
     0.3f,
     {800, 600},
     1.0f},
};

// One canvas serves all the rows, so each row must set all three rule fields or it would inherit
// those of the row before.
TEST_F(UiHost, CanvasScaleFollowsItsRule) {
  auto* c = canvas()->getComponent<pl::Canvas>();
  // Stays set for the screen-scaled rows as well, which shows that they ignore it: "match width"
  // expects 2, not 2 x 1.5 = 3.
  c->scaleFactor = 1.5f;
  for (const ScaleCase& k : kScales) {
    c->scaleMode = k.mode;
    c->screenMatchMode = k.match;
    c->matchWidthOrHeight = k.matchWidthOrHeight;
    // scaleFor takes the screen as an argument, so this check does not depend on the current
    // screen size; rect() below does, which is why the size is set in between.
    EXPECT_NEAR(c->scaleFor(k.screen), k.expected, 1e-5f) << k.name;
    pl::Graphics::setScreenSize(static_cast<int>(k.screen.x), static_cast<int>(k.screen.y));
    const FloatRect r = c->rect();
    // The rectangle is in canvas units, so multiplying by the scale must give the screen back.
    // Matching the width at 1600 x 900 gives 800 x 450 units at scale 2. The tolerance is wider
    // because the product magnifies rounding.
    EXPECT_NEAR(r.width * k.expected, k.screen.x, 1e-2f) << k.name << ": the canvas covers the screen";
    EXPECT_NEAR(r.height * k.expected, k.screen.y, 1e-2f) << k.name;
  }
}

// One rectangle to create and where it must land. A row that names another row as its parent has
// to come after it, since parents are looked up among the objects already made.
struct Element {
  const char* name;
  const char* parent;  // null: the canvas
  // Anchors and pivot are fractions; position and size delta are canvas units. TopRight on the
  // wide screen: the anchor is (800, 500), the pivot point (790, 490), the origin (590, 450) after
  // taking off 200 x 40, and scale 2 gives (1180, 900, 400, 80).
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  FloatRect onReference;  // 800 x 600 screen: scale 1, canvas 800 x 600
  FloatRect onWide;       // 1600 x 1000 screen, matching the width: scale 2, canvas 800 x 500
};

// Rectangles in screen pixels, worked out from the anchoring rule in Canvas.h.
const Element kElements[] = {
    {"Centred",
     nullptr,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 50},
     {350, 275, 100, 50},
     {700, 450, 200, 100}},
    {"TopRight", nullptr, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 40}, {590, 550, 200, 40}, {1180, 900, 400, 80}},
    {"Stretched", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 760, 560}, {40, 40, 1520, 920}},
    {"BottomBar", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30}, {0, 0, 800, 30}, {0, 0, 1600, 60}},
    // Below Stretched (20, 20, 760, 560 units on the reference screen; 760 x 460 on the wide one).
    {"Inner", "Stretched", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 20}, {30, 550, 100, 20}, {60, 900, 200, 40}},
    // Anchors 200 units apart, pivot at the bottom-left: size 400 + 10, placed at a0 + (5, 5).
    {"SplitAnchors",
     nullptr,
     {0.25f, 0.5f},
     {0.75f, 0.5f},
     {0, 0},
     {5, 5},
     {10, 40},
     {205, 305, 410, 40},
     {410, 510, 820, 80}},
    // Below an object without a rectangle of its own, which passes Stretched's on.
    {"ThroughHolder", "Holder", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 20}, {30, 550, 100, 20}, {60, 900, 200, 40}},
};

// Builds the table once, then lays the same objects out on both screens, so the rectangles have to
// follow the current screen size and not the one at creation.
TEST_F(UiHost, AnchoredLayoutUnderTwoScreenSizes) {
  pl::Object* root = canvas();
  // Matching the width alone gives the wide screen scale 1600 / 800 = 2 and a canvas height of
  // 1000 / 2 = 500 units.
  root->getComponent<pl::Canvas>()->matchWidthOrHeight = 0;
  std::map<std::string, pl::Object*> byName;
  std::vector<pl::RectTransform*> rects;
  for (const Element& e : kElements) {
    // operator[] yields null for a name not created yet, so a row placed before its parent stops
    // at the assertion below.
    pl::Object* parent = e.parent ? byName[e.parent] : root;
    ASSERT_TRUE(parent) << e.name;
    pl::Object* o = engine.scene().createObject(e.name, parent);
    auto* r = o->addComponent<pl::RectTransform>();
    r->anchorMin = e.anchorMin;
    r->anchorMax = e.anchorMax;
    r->pivot = e.pivot;
    r->anchoredPosition = e.anchoredPosition;
    r->sizeDelta = e.sizeDelta;
    rects.push_back(r);
    byName[e.name] = o;
    // Holder gets no RectTransform and is not added to `rects`; it must exist before the
    // ThroughHolder row asks for it.
    if (std::string(e.name) == "Stretched") byName["Holder"] = engine.scene().createObject("Holder", o);
  }
  // The wide screen comes last and stays set, and the collected rectangles further down are
  // checked against it.
  for (int screen = 0; screen < 2; ++screen) {
    if (screen == 0) pl::Graphics::setScreenSize(800, 600);
    else pl::Graphics::setScreenSize(1600, 1000);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      // `rects` was filled in table order, so index i names the same element in both.
      const Element& e = kElements[i];
      const auto px = rects[i]->screenRect();
      ASSERT_TRUE(px) << e.name;
      expectRect(*px, screen == 0 ? e.onReference : e.onWide,
                 std::string(e.name) + (screen ? " (wide)" : " (reference)"));
    }
  }
  // The collected elements carry the same rectangles, in drawing order (parents first).
  std::vector<pl::UiElement> elements;
  pl::collectUiElements(engine.scene(), elements);
  // Seven table rows plus two makes nine. Fatal, because the next lines index into the vector.
  ASSERT_EQ(elements.size(), rects.size() + 2);  // the canvas and the holder
  EXPECT_EQ(elements[0].object, root);
  expectRect(elements[0].pixels, FloatRect{0, 0, 1600, 1000}, "the canvas covers the screen");
  for (const pl::UiElement& el : elements)
    if (auto* r = el.object->getComponent<pl::RectTransform>())
      expectRect(el.pixels, *r->screenRect(), el.object->name());
}

// Without a canvas above it, a RectTransform answers with empty optionals, so callers have to test
// the result before dereferencing it.
TEST_F(UiHost, ElementsOutsideACanvasHaveNoRectangle) {
  pl::Object* loose = engine.scene().createObject("Loose");
  auto* r = loose->addComponent<pl::RectTransform>();
  EXPECT_FALSE(r->screenRect());
  EXPECT_FALSE(r->canvasRect());
  EXPECT_EQ(pl::canvasOf(*loose), nullptr);
}

// The tree is Top > Panel (0.5) > Inner (0.4) > Leaf and Free, with a second, empty canvas beside
// it.
TEST_F(UiHost, AlphaMultipliesDownTheTreeAndCanvasesDrawBySortingOrder) {
  pl::Object* top = canvas({800, 600}, "Top");
  // Top is created first, so scene order alone would draw it first; the higher sorting order must
  // move it after Under.
  top->getComponent<pl::Canvas>()->sortingOrder = 5;
  pl::Object* under = canvas({800, 600}, "Under");
  pl::Object* panel = image(top, "Panel", {0, 0}, {100, 100});
  panel->addComponent<pl::CanvasGroup>()->alpha = 0.5f;
  pl::Object* inner = image(panel, "Inner", {0, 0}, {50, 50});
  inner->addComponent<pl::CanvasGroup>()->alpha = 0.4f;
  pl::Object* leaf = image(inner, "Leaf", {0, 0}, {10, 10});
  pl::Object* free = image(inner, "Free", {0, 0}, {10, 10});
  auto* own = free->addComponent<pl::CanvasGroup>();
  own->alpha = 0.9f;
  // Cuts Free off from the groups above it: its alpha stays 0.9 instead of 0.5 x 0.4 x 0.9 = 0.18.
  own->ignoreParentGroups = true;

  // Leaf has no group of its own and takes the product of its ancestors' groups, 0.5 x 0.4.
  EXPECT_FLOAT_EQ(pl::groupStateOf(*leaf).alpha, 0.2f);
  EXPECT_FLOAT_EQ(pl::groupStateOf(*free).alpha, 0.9f);
  std::vector<pl::UiElement> elements;
  pl::collectUiElements(engine.scene(), elements);
  std::vector<std::string> order;
  for (const auto& e : elements) order.push_back(e.object->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Under", "Top", "Panel", "Inner", "Leaf", "Free"}));
  // Indices follow the order checked above: 4 is Leaf, 5 is Free. The collected state must agree
  // with what groupStateOf finds for a single object.
  EXPECT_FLOAT_EQ(elements[4].groups.alpha, 0.2f);
  EXPECT_FLOAT_EQ(elements[5].groups.alpha, 0.9f);

  // With Inner's 0.4 out of the product, Panel's 0.5 is left. The group stays disabled for the
  // rest of the test.
  inner->getComponent<pl::CanvasGroup>()->setEnabled(false);  // a disabled group counts for nothing
  EXPECT_FLOAT_EQ(pl::groupStateOf(*leaf).alpha, 0.5f);

  top->addComponent<pl::CanvasGroup>()->alpha = 0.5f;  // a group on the canvas itself counts once
  // The vector still holds the earlier result, so the call has to replace its contents for index 1
  // to be Top with its new group.
  pl::collectUiElements(engine.scene(), elements);
  EXPECT_FLOAT_EQ(elements[1].groups.alpha, 0.5f);
  // Canvas 0.5 x Panel 0.5. Counting the canvas group twice would give 0.125.
  EXPECT_FLOAT_EQ(elements[4].groups.alpha, 0.25f);
  EXPECT_FLOAT_EQ(pl::groupStateOf(*leaf).alpha, 0.25f);
  (void)under;
}

}  // namespace
