#pragma once
// [SECTION] What a canvas shows and what the pointer works
// Graphics draw into their object's rectangle (Canvas.h): UIImage (a colour, or a texture tinted
// by it) and Label (text from the renderer's font atlas). A graphic with raycastTarget set is
// something the pointer can hit. Selectables (Button, Toggle) react to the pointer and tint their
// target graphic by state; they are interactable when their own flag and every alpha group above
// them allow it. Button::onClick and Toggle::onValueChanged are event lists set up in scene data.
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/FieldTraits.h"
#include "engine/render/Mesh.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/PointerEvents.h"

namespace pl {

class Selectable;
class UiPainter;

// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Graphic : public Component {
 public:
  static void describe(Describe<Graphic>& d);

  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  // Draws into `pixels` (screen pixels); `scale` is the canvas's pixels per unit and `alpha` what
  // the alpha groups above leave.
  virtual void draw(UiPainter& painter, const FloatRect& pixels, float scale, float alpha) = 0;
  // The colour drawn with: color, tinted by a selectable that targets this graphic, times alpha.
  Color drawColor(float alpha) const;

  void check(SceneCheck& check) const override;

 private:
  friend class Selectable;
  Ref<Selectable> tintedBy_;
};

class UIImage : public Graphic {
  PL_COMPONENT(UIImage)
 public:
  static void describe(Describe<UIImage>& d);

  AssetRef<Texture2D> sprite;   // optional: none fills the rectangle with the colour
  bool preserveAspect = false;  // fit the sprite inside the rectangle, centred, at its own aspect

  void setSprite(std::shared_ptr<Texture2D> s) {
    sprite.asset = std::move(s);
    sprite.path.clear();
  }
  void draw(UiPainter& painter, const FloatRect& pixels, float scale, float alpha) override;
};

class Label : public Graphic {
  PL_COMPONENT(Label)
 public:
  static void describe(Describe<Label>& d);
  Label() { raycastTarget = false; }  // text over a button should not hide the button from the pointer

  std::string text;
  float fontSize = 14.0f;  // canvas units (the height of a line)
  TextAnchor alignment = TextAnchor::MiddleCenter;

  // Width of the text at fontSize, in canvas units; 0 when the font cannot be loaded.
  float preferredWidth() const;
  void draw(UiPainter& painter, const FloatRect& pixels, float scale, float alpha) override;

 private:
  Mesh glyphs_;
  std::shared_ptr<Texture2D> atlas_;  // the atlas glyphs_ samples, baked at the drawn size
  std::string builtText_;
  float builtSize_ = -1;
  TextAnchor builtAlign_ = TextAnchor::MiddleCenter;
};

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
 public:
  static void describe(Describe<Selectable>& d);

  bool interactable = true;
  Ref<Graphic> targetGraphic;  // optional: unset means the first graphic on this object
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // The own flag and every alpha group above.
  bool isInteractable() const;
  bool isPressed() const { return pressed_; }
  bool isHighlighted() const { return hovered_; }
  // The tint of the target graphic in the current state.
  Color currentTint() const;
  // Set by the event system each frame: the mouse is over this selectable.
  void setHovered(bool hovered) { hovered_ = hovered; }

  void check(SceneCheck& check) const override;

  void onPointerDown(const PointerEvent& event) override;
  void onPointerUp(const PointerEvent& event) override;
  void onPointerClick(const PointerEvent& event) override;

 protected:
  void wake() override;
  void create() override;
  void onDisable() override;
  // A click on an interactable selectable.
  virtual void clicked() = 0;

 private:
  bool pressed_ = false;
  bool hovered_ = false;
};

class Button : public Selectable {
  PL_COMPONENT(Button)
 public:
  static void describe(Describe<Button>& d);

  EventList onClick;

  // What a click does (for keyboard shortcuts and scene data): invokes onClick.
  void Press();

 protected:
  void clicked() override { Press(); }
};

class Toggle : public Selectable {
  PL_COMPONENT(Toggle)
 public:
  static void describe(Describe<Toggle>& d);

  bool isOn = true;
  Ref<Graphic> graphic;     // optional: shown while on (the check mark)
  Ref<Graphic> offGraphic;  // optional: shown while off (an icon's other state)
  EventList onValueChanged;

  // Changing the value invokes onValueChanged; setting the same value does nothing.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  void Invert() { setIsOn(!isOn); }

 protected:
  void create() override;
  // isOn may also be set directly (scene code, timelines): the check mark follows once a frame.
  void lateUpdate() override { showGraphic(); }
  void clicked() override { Invert(); }

 private:
  void showGraphic();
};

// Shows "prefix + count" on the Label of its object; Increment() is meant for event lists.
class CounterLabel : public Component {
  PL_COMPONENT(CounterLabel)
 public:
  static void describe(Describe<CounterLabel>& d);

  std::string prefix;
  int count = 0;

  void Increment();
  void Decrement();
  void Refresh();
  void check(SceneCheck& check) const override;

 protected:
  void create() override { Refresh(); }
};

// Shows onText or offText on the Label of its object, after a toggle's state; bind Refresh() to
// the toggle's onValueChanged (it also refreshes at creation).
class ToggleLabel : public Component {
  PL_COMPONENT(ToggleLabel)
 public:
  static void describe(Describe<ToggleLabel>& d);

  Ref<Toggle> toggle;
  std::string onText = "on";
  std::string offText = "off";

  void Refresh();
  void check(SceneCheck& check) const override;

 protected:
  void create() override { Refresh(); }
};

}  // namespace pl

PL_ENUM_NAMES(pl::TextAnchor, {pl::TextAnchor::UpperLeft, "UpperLeft"}, {pl::TextAnchor::UpperCenter, "UpperCenter"},
              {pl::TextAnchor::UpperRight, "UpperRight"}, {pl::TextAnchor::MiddleLeft, "MiddleLeft"},
              {pl::TextAnchor::MiddleCenter, "MiddleCenter"}, {pl::TextAnchor::MiddleRight, "MiddleRight"},
              {pl::TextAnchor::LowerLeft, "LowerLeft"}, {pl::TextAnchor::LowerCenter, "LowerCenter"},
              {pl::TextAnchor::LowerRight, "LowerRight"});
