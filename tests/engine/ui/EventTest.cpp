// Clicks and toggles through injected input, as a platform queues it.
#include <filesystem>
#include <fstream>

#include <unistd.h>  // Required for: getpid

#include "UiFixture.h"
#include "engine/core/DataError.h"

using namespace pltest;
using pl::Vec2;

namespace {

// Records pointer-down events (a handler that is not a selectable).
class DownProbe : public pl::Component, public pl::PointerDownHandler {
  PL_COMPONENT(DownProbe)
 public:
  // Nothing is described, so the probe has no fields for scene data to set.
  static void describe(pl::Describe<DownProbe>&) {}
  std::vector<Vec2> downs;
  void onPointerDown(const pl::PointerEvent& e) override { downs.push_back(e.position); }
};

// Adds a canvas and a separate "Target" object whose Recorder counts the events it receives. The
// recorder sits apart from the buttons, so the count changes only through an event binding.
struct Clicks : UiHost {
  pl::Object* root = nullptr;
  pl::Object* target = nullptr;
  Recorder* rec = nullptr;
  void SetUp() override {
    // The base set-up runs first, because the canvas and the target are made in what it prepares.
    UiHost::SetUp();
    root = canvas();
    target = engine.scene().createObject("Target");
    rec = target->addComponent<Recorder>();
  }
  // Every button made here is bound to the same target, so rec counts the clicks of all of them
  // together.
  pl::Button* button(pl::Object* parent, const std::string& name, Vec2 at, Vec2 size) {
    pl::Object* o = image(parent, name, at, size);
    auto* b = o->addComponent<pl::Button>();
    bind(b->onClick, target);
    return b;
  }
};

TEST_F(Clicks, AButtonClickInvokesItsEventOnRelease) {
  pl::Button* b = button(root, "Button", {100, 100}, {200, 50});
  step();
  // Input is only queued here and takes effect in the next step. The button covers x 100 to 300
  // and y 100 to 150, so this point lies inside.
  queue(pl::InputEvent::Type::MouseDown, {150, 120});
  step();
  EXPECT_EQ(rec->count(), 0) << "a click happens when the button is released";
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(b->currentTint(), b->pressedColor);
  queue(pl::InputEvent::Type::MouseUp, {160, 125});
  step();
  // Exactly one entry, equal to the current frame number: the event ran once, within the step that
  // handled the release.
  EXPECT_EQ(rec->frames, (std::vector<std::uint64_t>{engine.time().frame}));
  EXPECT_FALSE(b->isPressed());
  EXPECT_TRUE(b->isHighlighted()) << "the mouse rests over it";
  EXPECT_EQ(b->currentTint(), b->highlightedColor);

  // Down and up within one frame is a click too.
  queue(pl::InputEvent::Type::MouseDown, {150, 120});
  queue(pl::InputEvent::Type::MouseUp, {150, 120});
  step();
  EXPECT_EQ(rec->count(), 2);
}

struct MissCase {
  const char* name;
  Vec2 down, up;
};

// A click needs press and release on the same button. "Other" is bound to the same recorder, so a
// count of 0 in the last case shows that neither button fired.
TEST_F(Clicks, APressThatBeginsOrEndsElsewhereIsNoClick) {
  pl::Button* b = button(root, "Button", {100, 100}, {200, 50});
  button(root, "Other", {400, 100}, {100, 50});
  const MissCase cases[] = {
      {"released outside", {150, 120}, {150, 300}},
      {"pressed outside", {150, 300}, {150, 120}},
      {"released on another button", {150, 120}, {450, 120}},
  };
  for (const MissCase& k : cases) {
    click(k.down, k.up);
    EXPECT_EQ(rec->count(), 0) << k.name;
    EXPECT_FALSE(b->isPressed()) << k.name;
  }
}

TEST_F(Clicks, NonInteractableButtonsIgnoreClicksButStillBlock) {
  pl::Object* panel = image(root, "Panel", {0, 0}, {400, 400});
  auto* g = panel->addComponent<pl::CanvasGroup>();
  pl::Button* b = button(panel, "Button", {100, 100}, {200, 50});
  // Switched off on the parent's group, not on the button, so the button has to take the state
  // from above it.
  g->interactable = false;
  click({150, 120});
  EXPECT_EQ(rec->count(), 0);
  EXPECT_FALSE(b->isInteractable());
  EXPECT_EQ(b->currentTint(), b->disabledColor);
  // The pointer still counts as over the UI, so a disabled button does not let the press through
  // to what lies behind.
  EXPECT_TRUE(pl::isPointOverUI(engine, {150, 120}));

  g->interactable = true;
  // The group is on again and the button's own flag is off: either one alone is enough to stop
  // clicks.
  b->interactable = false;
  click({150, 120});
  EXPECT_EQ(rec->count(), 0);

  b->interactable = true;
  click({150, 120});
  EXPECT_EQ(rec->count(), 1);
}

TEST_F(Clicks, ANonBlockingPanelLetsClicksReachWhatLiesBelow) {
  button(root, "Below", {100, 100}, {200, 50});
  // Created after "Below" under the same parent and covering it, so the panel is drawn on top and
  // is hit first.
  pl::Object* panel = image(root, "Panel", {0, 0}, {400, 400});
  Recorder* onPanel = panel->addComponent<Recorder>();
  auto* top = panel->addComponent<pl::Button>();
  // Bound by hand to the panel's own recorder, so that the two counts tell which button took the
  // click.
  top->onClick.calls.push_back({panel, "Recorder", "Hit"});
  click({150, 120});
  EXPECT_EQ(onPanel->count(), 1);
  EXPECT_EQ(rec->count(), 0) << "the panel covers the button";

  // With the group no longer blocking, the same point falls through to the button below, and the
  // panel's count stays at 1.
  panel->addComponent<pl::CanvasGroup>()->blocksPointer = false;
  click({150, 120});
  EXPECT_EQ(onPanel->count(), 1);
  EXPECT_EQ(rec->count(), 1);
}

TEST_F(Clicks, ClicksOnALabelReachTheButtonAbove) {
  pl::Button* b = button(root, "Button", {100, 100}, {200, 50});
  // The label is a child of the button and has no click handler, so the click has to climb to the
  // parent.
  pl::Object* text = engine.scene().createObject("Text", &b->object());
  auto* l = text->addComponent<pl::Label>();
  l->text = "Press";
  l->raycastTarget = true;  // even when the label itself takes the pointer
  click({150, 120});
  EXPECT_EQ(rec->count(), 1);
}

// The last argument of queue tells the fingers apart; an end or a cancel must carry the number of
// its own begin.
TEST_F(Clicks, ATapIsAClick) {
  button(root, "Button", {100, 100}, {200, 50});
  queue(pl::InputEvent::Type::TouchBegan, {150, 120}, 3);
  queue(pl::InputEvent::Type::TouchEnded, {150, 120}, 3);  // within one frame: carried to the next
  step();
  EXPECT_EQ(rec->count(), 0);
  // The first step handled only the press; the release held back from it arrives now and completes
  // the click.
  step();
  EXPECT_EQ(rec->count(), 1);

  // A cancelled touch clicks nothing; two fingers on one button in one frame click it once.
  queue(pl::InputEvent::Type::TouchBegan, {150, 120}, 4);
  step();
  queue(pl::InputEvent::Type::TouchCanceled, {150, 120}, 4);
  step();
  EXPECT_EQ(rec->count(), 1);
  queue(pl::InputEvent::Type::TouchBegan, {150, 120}, 5);
  queue(pl::InputEvent::Type::TouchBegan, {160, 120}, 6);
  step();
  queue(pl::InputEvent::Type::TouchEnded, {150, 120}, 5);
  queue(pl::InputEvent::Type::TouchEnded, {160, 120}, 6);
  step();
  // One more than before, although two fingers were pressed and lifted.
  EXPECT_EQ(rec->count(), 2);
}

TEST_F(Clicks, PointerDownReachesTheNearestHandlerAtOnce) {
  pl::Object* panel = image(root, "Panel", {0, 0}, {400, 400});
  auto* probe = panel->addComponent<DownProbe>();
  // The icon lies on the panel and has no handler of its own, so a press on it is passed up to the
  // probe.
  image(panel, "Icon", {10, 10}, {20, 20});
  queue(pl::InputEvent::Type::MouseDown, {15, 15});
  step();
  EXPECT_EQ(probe->downs, (std::vector<Vec2>{{15, 15}})) << "from the icon up to the panel";
  queue(pl::InputEvent::Type::MouseUp, {15, 15});
  step();
  // Still one entry: the release does not count as another press.
  EXPECT_EQ(probe->downs.size(), 1u);
}

TEST_F(Clicks, AToggleFlipsOnClickAndTellsItsListeners) {
  pl::Object* o = image(root, "Toggle", {100, 100}, {40, 40});
  pl::Object* check = image(o, "Check", {5, 5}, {30, 30});
  pl::Object* unchecked = image(o, "Unchecked", {5, 5}, {30, 30});
  auto* t = o->addComponent<pl::Toggle>();
  // Set before the first step, so that step has to bring both graphics into line with the off
  // state.
  t->isOn = false;
  t->graphic = check->getComponent<pl::UIImage>();
  t->offGraphic = unchecked->getComponent<pl::UIImage>();
  bind(t->onValueChanged, target);
  step();
  EXPECT_FALSE(check->getComponent<pl::UIImage>()->enabled()) << "the check mark shows only while on";
  EXPECT_TRUE(unchecked->getComponent<pl::UIImage>()->enabled()) << "the off graphic only while off";

  click({120, 120});
  EXPECT_TRUE(t->isOn);
  EXPECT_TRUE(check->getComponent<pl::UIImage>()->enabled());
  EXPECT_FALSE(unchecked->getComponent<pl::UIImage>()->enabled());
  // One event for each flip: the recorder goes to 1 when the toggle turns on and to 2 when it
  // turns off again.
  EXPECT_EQ(rec->count(), 1);
  click({120, 120});
  EXPECT_FALSE(t->isOn);
  EXPECT_EQ(rec->count(), 2);

  // From code: a change notifies, the same value or a silent set does not.
  t->setIsOn(true);
  EXPECT_EQ(rec->count(), 3);
  t->setIsOn(true);
  EXPECT_EQ(rec->count(), 3);
  t->setIsOnWithoutNotify(false);
  EXPECT_EQ(rec->count(), 3);
  EXPECT_FALSE(check->getComponent<pl::UIImage>()->enabled());
  t->isOn = true;  // set as a field: the check mark follows within the frame, no event
  step();
  EXPECT_TRUE(check->getComponent<pl::UIImage>()->enabled());
  EXPECT_EQ(rec->count(), 3);
}

// Scene data binds a toggle's value-changed event to an operation of another component.
TEST_F(UiHost, SceneDataBindsToggleEventsToOperations) {
  // The scene below names "Recorder" as a type, so it has to be in the registry before the file is
  // loaded.
  pl::ComponentRegistry::instance().add<Recorder>();
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("polyloop-ui-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << R"({ "objects": [
    { "name": "Listener", "components": [ { "type": "Recorder" } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas", "referenceResolution": [400, 300] } ],
      "children": [
        { "name": "Mute", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [10, 10], "sizeDelta": [40, 20] },
            { "type": "UIImage", "color": "#202020FF" },
            { "type": "Toggle", "isOn": false,
              "onValueChanged": [ { "object": "Listener", "component": "Recorder", "operation": "Hit" } ] } ] } ] }
  ] })";
  engine.loadSceneNow(file.string());
  // The scene is in memory by now, so the file can go before the checks, which then cannot leave
  // it behind.
  fs::remove(file);
  auto* t = engine.scene().find("Canvas/Mute")->getComponent<pl::Toggle>();
  auto* rec = engine.scene().find("Listener")->getComponent<Recorder>();
  // One step runs before the click, so the layout is in place when the pointer is tested against
  // it.
  step();
  // Reference 400 x 300 on the 800 x 600 screen: scale 2, so the toggle covers (20..100, 20..60).
  click({90, 50});
  // Off in the file, on after one click; the count of 1 shows that the binding found its object,
  // component and operation by name.
  EXPECT_TRUE(t->isOn);
  EXPECT_EQ(rec->count(), 1);
  click({110, 50});
  EXPECT_TRUE(t->isOn) << "outside the toggle";
}

TEST_F(UiHost, BadUiSceneDataNamesTheField) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("polyloop-ui-bad-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << R"({ "objects": [
    { "name": "Canvas", "components": [ { "type": "Canvas", "screenMatchMode": "Stretch" } ] } ] })";
  // Loading must throw: getting past it is recorded as a failure, and the file is removed after
  // the block either way.
  try {
    engine.loadSceneNow(file.string());
    ADD_FAILURE() << "loaded";
  } catch (const pl::DataError& e) {
    const std::string m = e.what();
    // The Canvas component stands on the second line of the text, counted from the opening brace.
    EXPECT_NE(m.find(":2:"), std::string::npos) << m;
    EXPECT_NE(m.find("screenMatchMode"), std::string::npos) << m;
    // This word is not in the file, so the message itself has to offer it in place of "Stretch".
    EXPECT_NE(m.find("MatchWidthOrHeight"), std::string::npos) << m;
  }
  fs::remove(file);
}

}  // namespace
