// Two engines in one process, each with its own canvas, GUI overlay, pointer and colliders,
// stepped in interleaved frames: presses, hover, GUI buttons and casts stay with their engine,
// and destroying one engine leaves the other working.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "UiFixture.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiPainter.h"

using namespace pltest;
using pl::Vec2;

namespace {

// A GUI button 100 x 20 at `at` from the top-left corner; counts its presses.
class PressCounter : public pl::Component, public pl::GuiHandler {
  PL_COMPONENT(PressCounter)
 public:
  static void describe(pl::Describe<PressCounter>&) {}
  pl::FloatRect rect{0, 0, 100, 20};
  int presses = 0;
  void onGUI() override {
    if (pl::Gui::button(rect, "Press")) ++presses;
  }
};

// One engine with the renderer (null device) and the UI: a canvas button 200 x 100 at (100, 100)
// that calls a Recorder, a GUI button, and a wall collider at x = `wallX`.
struct Host {
  std::unique_ptr<pl::Engine> engine = std::make_unique<pl::Engine>(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  pl::Button* button = nullptr;
  Recorder* clicks = nullptr;
  PressCounter* gui = nullptr;
  pl::BoxCollider2D* wall = nullptr;

  Host(float guiY, float wallX) {
    pl::Engine::Scope bound(*engine);
    pl::installRenderer(*engine);
    pl::Graphics::setScreenSize(800, 600);  // each engine's own screen
    pl::installUi();
    pl::Scene& scene = engine->scene();
    pl::Object* canvasObject = scene.createObject("Canvas");
    canvasObject->addComponent<pl::Canvas>()->referenceResolution = Vec2(800, 600);
    pl::Object* o = scene.createObject("Button", canvasObject);
    auto* r = o->addComponent<pl::RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0, 0);
    r->anchoredPosition = Vec2(100, 100);
    r->sizeDelta = Vec2(200, 100);
    o->addComponent<pl::UIImage>();
    button = o->addComponent<pl::Button>();
    pl::Object* target = scene.createObject("Target");
    clicks = target->addComponent<Recorder>();
    bind(button->onClick, target);
    gui = scene.createObject("Overlay")->addComponent<PressCounter>();
    gui->rect = pl::FloatRect{10, guiY, 100, 20};
    pl::Object* w = scene.createObject("Wall");
    w->setPosition({wallX, 0, 0});
    wall = w->addComponent<pl::BoxCollider2D>();
    wall->size = {1, 4};
  }

  void queue(pl::InputEvent::Type type, Vec2 at) {
    pl::InputEvent e;
    e.type = type;
    e.position = at;
    engine->input().queue(e);
  }
  void step() { engine->step(1.0f / 60.0f); }
  float wallDistance() const {
    const auto hit = pl::Physics2D::rayCast(engine->scene(), {0, 0}, {1, 0});
    return hit && hit->collider == wall ? hit->distance : -1.0f;
  }
};

struct TwoEngines : ::testing::Test {
  void SetUp() override {
    pl::registerUiComponents();
    pl::ComponentRegistry::instance().add<Recorder>();
  }
};

// On the 800 x 600 screen A's GUI button covers y 570..590 from the bottom, B's y 470..490.
constexpr Vec2 kOnButton{150, 150}, kOffButton{600, 400}, kOnGuiA{50, 580}, kOnGuiB{50, 480};

TEST_F(TwoEngines, PressHoverGuiAndCastsStayWithTheirEngine) {
  Host a(10, 5), b(110, 8);
  a.step();
  b.step();

  // A presses its button and holds it while B's pointer rests elsewhere for a frame.
  a.queue(pl::InputEvent::Type::MouseDown, kOnButton);
  a.step();
  b.queue(pl::InputEvent::Type::MouseMove, kOffButton);
  b.step();
  EXPECT_TRUE(a.button->isPressed());
  EXPECT_TRUE(a.button->isHighlighted());
  EXPECT_FALSE(b.button->isPressed());
  EXPECT_FALSE(b.button->isHighlighted());

  // A's release ends the press that began before B's frame: a click on A only.
  a.queue(pl::InputEvent::Type::MouseUp, kOnButton);
  a.step();
  EXPECT_EQ(a.clicks->count(), 1);
  EXPECT_EQ(b.clicks->count(), 0);

  // B hovers its button; A's hover is A's own.
  b.queue(pl::InputEvent::Type::MouseMove, kOnButton);
  b.step();
  a.queue(pl::InputEvent::Type::MouseMove, kOffButton);
  a.step();
  EXPECT_TRUE(b.button->isHighlighted());
  EXPECT_FALSE(a.button->isHighlighted());
  b.step();
  EXPECT_TRUE(b.button->isHighlighted()) << "A's frame must not clear B's hover";

  // Each GUI sees its own pointer and covers only its own buttons.
  b.queue(pl::InputEvent::Type::MouseDown, kOnGuiB);
  b.step();
  a.step();
  EXPECT_EQ(b.gui->presses, 1);
  EXPECT_EQ(a.gui->presses, 0);
  EXPECT_TRUE(pl::isPointOverUI(*b.engine, kOnGuiB));
  EXPECT_FALSE(pl::isPointOverUI(*b.engine, kOnGuiA));
  EXPECT_TRUE(pl::isPointOverUI(*a.engine, kOnGuiA));
  EXPECT_FALSE(pl::isPointOverUI(*a.engine, kOnGuiB));

  // Casts reach the scene's own colliders.
  EXPECT_FLOAT_EQ(a.wallDistance(), 4.5f);
  EXPECT_FLOAT_EQ(b.wallDistance(), 7.5f);
  EXPECT_EQ(pl::Physics2D::colliderCount(a.engine->scene()), 1u);
  EXPECT_EQ(pl::Physics2D::colliderCount(b.engine->scene()), 1u);
}

TEST_F(TwoEngines, DestroyingOneLeavesTheOtherWorking) {
  Host a(10, 5), b(10, 8);
  a.step();
  b.step();
  // A goes in the middle of a press of its own.
  a.queue(pl::InputEvent::Type::MouseDown, kOnButton);
  a.step();
  a.engine.reset();

  b.step();
  b.queue(pl::InputEvent::Type::MouseDown, kOnButton);
  b.step();
  EXPECT_TRUE(b.button->isPressed());
  EXPECT_EQ(b.gui->presses, 0) << "the GUI button lies elsewhere";
  b.queue(pl::InputEvent::Type::MouseUp, kOnButton);
  b.step();
  EXPECT_EQ(b.clicks->count(), 1);
  b.queue(pl::InputEvent::Type::MouseDown, kOnGuiA);
  b.step();
  EXPECT_EQ(b.gui->presses, 1);
  EXPECT_TRUE(pl::isPointOverUI(*b.engine, kOnGuiA));
  EXPECT_FLOAT_EQ(b.wallDistance(), 7.5f);

  // A new engine starts with nothing of the gone one's.
  Host c(10, 5);
  EXPECT_EQ(pl::Physics2D::colliderCount(c.engine->scene()), 1u);
  EXPECT_FALSE(pl::isPointOverUI(*c.engine, kOnGuiA)) << "no GUI frame has run in it yet";
  c.step();
  EXPECT_FALSE(c.button->isPressed());
  EXPECT_EQ(c.clicks->count(), 0);
}

TEST_F(TwoEngines, CallsWithoutAnEngineArgumentNeedACurrentEngine) {
  ASSERT_EQ(pl::Engine::current(), nullptr);
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"installUi", [] { pl::installUi(); }},
      {"Gui::button",
       [] {
         pl::Gui::button({0, 0, 10, 10}, "x");
       }},
      {"Gui::fontSize", [] { pl::Gui::fontSize(); }},
      {"uiPainter", [] { pl::uiPainter(); }},
      {"UiPainter::quadsDrawn", [] { pl::UiPainter::quadsDrawn(); }},
  };
  for (const auto& [name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " ran without an engine";
    } catch (const std::logic_error& e) { EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what(); }
  }
}

}  // namespace
