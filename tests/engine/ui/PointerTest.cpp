// The pointer-over-UI test: which elements take the pointer, and how alpha groups let it through.
#include <functional>

#include "UiFixture.h"

using namespace pltest;
using pl::Vec2;

namespace {

// A canvas at scale 1 with, from bottom to top of the drawing order:
//   Floor   an image at (0, 0) 400 x 400
//   Panel   an image at (100, 100) 200 x 200
//     Child an image at (50, 50) in the panel (screen 150..200), 50 x 50
// Probes: A = (120, 120) on the panel only, B = (170, 170) on the child, C = (50, 50) on the floor
// only, D = (500, 500) on nothing.
struct Tree {
  pl::Object *floor, *panel, *child;
};
const Vec2 A{120, 120}, B{170, 170}, C{50, 50}, D{500, 500};

struct BlockCase {
  const char* name;
  std::function<void(Tree&)> setup;
  // The object expected under each probe (null: nothing takes the pointer there).
  const char* atA;
  const char* atB;
  const char* atC;
};

pl::CanvasGroup* group(pl::Object* o) {
  auto* g = o->getComponent<pl::CanvasGroup>();
  return g ? g : o->addComponent<pl::CanvasGroup>();
}

const BlockCase kCases[] = {
    {"no groups: the topmost image takes it", [](Tree&) {}, "Panel", "Child", "Floor"},
    {"a non-blocking group lets the pointer through its whole subtree",
     [](Tree& t) { group(t.panel)->blocksPointer = false; }, "Floor", "Floor", "Floor"},
    {"a non-blocking group below a blocking one passes through to the parent",
     [](Tree& t) { group(t.child)->blocksPointer = false; }, "Panel", "Panel", "Floor"},
    {"alpha 0 still blocks (hidden panels turn blocking off themselves)", [](Tree& t) { group(t.panel)->alpha = 0; },
     "Panel", "Child", "Floor"},
    {"a non-interactable group still blocks", [](Tree& t) { group(t.panel)->interactable = false; }, "Panel", "Child",
     "Floor"},
    {"a disabled group counts for nothing",
     [](Tree& t) {
       group(t.panel)->blocksPointer = false;
       group(t.panel)->setEnabled(false);
     },
     "Panel", "Child", "Floor"},
    {"ignoreParentGroups lets a child block under a non-blocking parent",
     [](Tree& t) {
       group(t.panel)->blocksPointer = false;
       group(t.child)->ignoreParentGroups = true;
     },
     "Floor", "Child", "Floor"},
    {"an image that is no raycast target is not hit",
     [](Tree& t) { t.child->getComponent<pl::UIImage>()->raycastTarget = false; }, "Panel", "Panel", "Floor"},
    {"a disabled image is not hit", [](Tree& t) { t.panel->getComponent<pl::UIImage>()->setEnabled(false); }, "Floor",
     "Child", "Floor"},
    {"an inactive object and its children are not hit", [](Tree& t) { t.panel->setActive(false); }, "Floor", "Floor",
     "Floor"},
    {"a label is not a raycast target unless asked",
     [](Tree& t) {
       t.floor->getComponent<pl::UIImage>()->setEnabled(false);
       t.floor->addComponent<pl::Label>()->text = "floor";
     },
     "Panel", "Child", nullptr},
    {"a disabled canvas takes nothing",
     [](Tree& t) { t.floor->parent()->getComponent<pl::Canvas>()->setEnabled(false); }, nullptr, nullptr, nullptr},
};

TEST_F(UiHost, AlphaGroupsDecideWhatBlocksThePointer) {
  for (const BlockCase& k : kCases) {
    engine.scene().clear(false);
    engine.step(0.01f);  // frees the previous case's objects
    pl::Object* root = canvas();
    Tree t;
    t.floor = image(root, "Floor", {0, 0}, {400, 400});
    t.panel = image(root, "Panel", {100, 100}, {200, 200});
    t.child = image(t.panel, "Child", {50, 50}, {50, 50});
    k.setup(t);
    const std::pair<Vec2, const char*> probes[] = {{A, k.atA}, {B, k.atB}, {C, k.atC}, {D, nullptr}};
    for (const auto& [at, expected] : probes) {
      pl::Object* hit = pl::uiObjectAt(engine.scene(), at);
      const std::string where =
          std::string(k.name) + " at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ")";
      if (expected) {
        ASSERT_TRUE(hit) << where;
        EXPECT_EQ(hit->name(), expected) << where;
      } else {
        EXPECT_EQ(hit, nullptr) << where << ": hit " << (hit ? hit->name() : "");
      }
      EXPECT_EQ(pl::isPointOverUI(engine, at), expected != nullptr) << where;
    }
  }
}

TEST_F(UiHost, PointerAndTouchQueriesUseTheirOwnPositions) {
  pl::Object* root = canvas();
  pl::Object* panel = image(root, "Panel", {100, 100}, {200, 200});
  // The mouse button is held, so the fingers do not take the pointer over.
  queue(pl::InputEvent::Type::MouseDown, {150, 150});
  queue(pl::InputEvent::Type::TouchBegan, {10, 10}, 7);
  queue(pl::InputEvent::Type::TouchBegan, {250, 250}, 8);
  step();
  EXPECT_TRUE(pl::isPointerOverUI(engine));
  EXPECT_FALSE(pl::isTouchOverUI(engine, 7));
  EXPECT_TRUE(pl::isTouchOverUI(engine, 8));
  EXPECT_FALSE(pl::isTouchOverUI(engine, 9)) << "no such touch";

  // A panel that stops blocking (as a hidden one does) no longer counts as UI.
  panel->addComponent<pl::CanvasGroup>()->blocksPointer = false;
  EXPECT_FALSE(pl::isPointerOverUI(engine));
  EXPECT_FALSE(pl::isTouchOverUI(engine, 8));
}

TEST_F(UiHost, TheTopCanvasWinsWhereCanvasesOverlap) {
  pl::Object* low = canvas({800, 600}, "Low");
  pl::Object* high = canvas({800, 600}, "High");
  low->getComponent<pl::Canvas>()->sortingOrder = 1;  // drawn after High despite the scene order
  image(low, "LowImage", {0, 0}, {100, 100});
  image(high, "HighImage", {0, 0}, {100, 100});
  EXPECT_EQ(pl::uiObjectAt(engine.scene(), {50, 50})->name(), "LowImage");
  low->getComponent<pl::Canvas>()->sortingOrder = -1;
  EXPECT_EQ(pl::uiObjectAt(engine.scene(), {50, 50})->name(), "HighImage");
}

}  // namespace
