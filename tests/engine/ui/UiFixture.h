#pragma once
// A host with the renderer (null device unless a test made a context) and the UI installed, a
// screen of a chosen size, helpers that build canvas trees in code and that press the pointer
// through the input queue, one frame at a time, as a platform would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace pltest {

// Counts the calls of its operation and the frames they came in.
class Recorder : public pl::Component {
  PL_COMPONENT(Recorder)
 public:
  std::vector<std::uint64_t> frames;
  static void describe(pl::Describe<Recorder>& d) { d.op("Hit", &Recorder::Hit); }
  void Hit() { frames.push_back(engine().time().frame); }
  int count() const { return static_cast<int>(frames.size()); }
};

struct UiHost : ::testing::Test {
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};

  void SetUp() override {
    pl::registerUiComponents();
    pl::ComponentRegistry::instance().add<Recorder>();
    pl::installRenderer(engine);
    pl::installUi();
    pl::Graphics::setScreenSize(800, 600);
  }

  pl::Object* canvas(pl::Vec2 reference = {800, 600}, const std::string& name = "Canvas") {
    pl::Object* o = engine.scene().createObject(name);
    auto* c = o->addComponent<pl::Canvas>();
    c->referenceResolution = reference;
    return o;
  }
  // An element with a rectangle of `size` whose bottom-left corner sits at `at` in its parent
  // (anchors and pivot at the parent's bottom-left).
  pl::Object* box(pl::Object* parent, const std::string& name, pl::Vec2 at, pl::Vec2 size) {
    pl::Object* o = engine.scene().createObject(name, parent);
    auto* r = o->addComponent<pl::RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = pl::Vec2(0, 0);
    r->anchoredPosition = at;
    r->sizeDelta = size;
    return o;
  }
  pl::Object* image(pl::Object* parent, const std::string& name, pl::Vec2 at, pl::Vec2 size) {
    pl::Object* o = box(parent, name, at, size);
    o->addComponent<pl::UIImage>();
    return o;
  }

  void step() { engine.step(1.0f / 60.0f); }
  void queue(pl::InputEvent::Type type, pl::Vec2 at, int touchId = 0) {
    pl::InputEvent e;
    e.type = type;
    e.position = at;
    e.touchId = touchId;
    engine.input().queue(e);
  }
  // Mouse down in one frame and up in the next.
  void click(pl::Vec2 down, pl::Vec2 up) {
    queue(pl::InputEvent::Type::MouseDown, down);
    step();
    queue(pl::InputEvent::Type::MouseUp, up);
    step();
  }
  void click(pl::Vec2 at) { click(at, at); }
};

// Binds an event list entry to a Recorder on `target`.
inline void bind(pl::EventList& list, pl::Object* target) { list.calls.push_back({target, "Recorder", "Hit"}); }

}  // namespace pltest
