/*
 * Implements the widgets: graphics that draw images and text, selectables that react to the
 * pointer, and labels that show a count or a toggle's state. Pointer events change a selectable's
 * pressed state or end in clicked(). The state reaches the screen when a graphic is drawn:
 * drawColor() asks the selectable linked by wake() for its tint, so nothing has to be told of a
 * change. The describe() methods list the fields and operations with their limits, and the check()
 * methods report set-ups that could not work.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiContext.h"
#include "engine/ui/UiPainter.h"

namespace pl {
namespace {

// Works channel by channel, alpha included, so a white tint leaves the colour as it is.
Color multiply(const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The font every label uses; a missing font is reported once and turns text drawing off.
const Font* labelFont(Engine& engine) {
  // The flag is kept per engine, since this runs for each label drawn and would otherwise warn
  // every frame.
  bool& told = UiContext::of(engine).labelFontMissingTold;
  std::string err;
  const std::shared_ptr<Font>& font = Font::defaultFont(&err);
  if (!font && !told) {
    warn("labels are not drawn: " + err);
    told = true;
  }
  return font.get();
}

struct AnchorParts {
  TextAlign align;
  TextVAlign valign;
  float fx, fy;  // where in the rectangle the text is anchored (0..1 from the bottom-left)
};
// Relies on TextAnchor listing its values row by row, three to a row, from upper left to lower
// right. Value 5 gives column 2 and row 1: Right, Middle, fx 1.0 and fy 0.5. Reordering the enum
// would break this.
AnchorParts partsOf(TextAnchor a) {
  const int i = static_cast<int>(a);
  const int column = i % 3, row = i / 3;  // row 0 is the upper one
  static constexpr TextAlign aligns[3] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
  static constexpr TextVAlign valigns[3] = {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom};
  return AnchorParts{aligns[column], valigns[row], 0.5f * static_cast<float>(column),
                     1.0f - 0.5f * static_cast<float>(row)};
}

// UI draws and takes the pointer only below a canvas. A template checked alone may yet be placed
// under one, so only scenes are held to it.
void checkInCanvas(const Component& c, SceneCheck& check) {
  if (check.isScene() && !canvasOf(c.object()))
    check.report(c, "", "is not on or below an object with a Canvas: it is never drawn and never takes the pointer");
}

// Searches the object and then its children, depth first. Disabled graphics and inactive objects
// count as well, because they can be switched on while the scene runs.
bool takesPointerBelow(const Object& o) {
  for (const auto& c : o.components())
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
  for (const Object* child : o.children())
    if (takesPointerBelow(*child)) return true;
  return false;
}

}  // namespace

void Graphic::check(SceneCheck& check) const { checkInCanvas(*this, check); }

void Selectable::check(SceneCheck& check) const {
  checkInCanvas(*this, check);
  // The pointer finds a selectable through a graphic it hits on its object or below it.
  if (!takesPointerBelow(object()))
    check.report(*this, "", "no graphic with raycastTarget on its object or below it: the pointer can never press it");
}

// Refresh() writes only to a Label on the same object, so a missing one is reported here.
void CounterLabel::check(SceneCheck& check) const {
  check.needOnObject<Label>(*this, "Label", "the count is shown nowhere");
}

void ToggleLabel::check(SceneCheck& check) const {
  check.needOnObject<Label>(*this, "Label", "the toggle's state is shown nowhere");
}

void Graphic::describe(Describe<Graphic>& d) {
  d.field("color", &Graphic::color).doc("Colour drawn (an image's texture is tinted by it)");
  d.field("raycastTarget", &Graphic::raycastTarget).doc("The pointer can hit it (and is then over the UI)");
}

// The tint applies only while the selectable is alive, enabled and still names this graphic as its
// target. Pointing targetGraphic elsewhere therefore ends the tint here even though tintedBy_
// stays set.
Color Graphic::drawColor(float alpha) const {
  Color c = color;
  if (const Selectable* s = tintedBy_.get(); s && s->enabled() && s->targetGraphic.get() == this)
    c = multiply(c, s->currentTint());
  // The alpha of the groups above comes last and scales the tinted colour.
  c.a *= alpha;
  return c;
}

void UIImage::describe(Describe<UIImage>& d) {
  d.doc("Fills its rectangle with a colour, or a texture tinted by it");
  d.base<Graphic>();
  d.field("sprite", &UIImage::sprite).optional().doc("PNG image drawn; none fills the rectangle with the colour");
  d.field("preserveAspect", &UIImage::preserveAspect)
      .doc("Fits the image inside the rectangle, centred, at its own aspect");
}

void UIImage::draw(UiPainter& painter, const FloatRect& pixels, float, float alpha) {
  if (!painter.active()) return;
  FloatRect r = pixels;
  Texture2D* tex = sprite.get();
  if (tex && preserveAspect && tex->width() > 0 && tex->height() > 0 && r.width > 0 && r.height > 0) {
    // Takes the widest size that fits. A 200 by 100 image has aspect 2; in a 100 by 100 rectangle
    // w is min(100, 200) = 100 and h is 50, so it is moved up by 25 to sit in the middle. The test
    // above keeps zero sizes out of the divisions.
    const float aspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
    const float w = std::min(r.width, r.height * aspect), h = w / aspect;
    r = FloatRect{r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
  }
  painter.quad(r, drawColor(alpha), tex);
}

void Label::describe(Describe<Label>& d) {
  d.doc("Text in its rectangle, from the font atlas");
  d.base<Graphic>();
  d.field("text", &Label::text).maxLength(1024).doc("Text shown");
  d.field("fontSize", &Label::fontSize).between(0, 512).doc("Height of one line").unit("canvas units");
  d.field("alignment", &Label::alignment).doc("Where the text sits in the rectangle");
}

// Measured at the unscaled fontSize, so the width is in canvas units, not pixels; it is 0 when
// there is no font.
float Label::preferredWidth() const {
  const Font* font = labelFont(engine());
  return font ? font->measure(text, fontSize) : 0.0f;
}

void Label::draw(UiPainter& painter, const FloatRect& pixels, float scale, float alpha) {
  if (!painter.active() || text.empty() || !(fontSize > 0)) return;
  const Font* font = labelFont(engine());
  if (!font) return;
  const AnchorParts parts = partsOf(alignment);
  // A fontSize of 14 on a canvas with 2 pixels per unit is built at 28 pixels.
  const float size = fontSize * scale;
  // Glyphs are rebuilt only when the text, pixel size or alignment changes. Position and colour
  // are applied at drawing, so a label that moves or fades keeps its mesh. Anything new that
  // affects the glyphs must join this test and the stored values below.
  if (text != builtText_ || size != builtSize_ || alignment != builtAlign_) {
    // Sizes are in pixels here: the glyphs come from an atlas baked at this size.
    atlas_ = font->buildMesh(text, size, parts.align, parts.valign, Color32{255, 255, 255, 255}, glyphs_, 1.0f);
    builtText_ = text;
    builtSize_ = size;
    builtAlign_ = alignment;
  }
  // Whole pixels keep the glyphs as sharp as the atlas baked them.
  const Vec2 origin(std::round(pixels.x + pixels.width * parts.fx), std::round(pixels.y + pixels.height * parts.fy));
  if (atlas_) painter.text(*atlas_, glyphs_, origin, drawColor(alpha));
}

void Selectable::describe(Describe<Selectable>& d) {
  d.field("interactable", &Selectable::interactable)
      .doc("Reacts to the pointer; a CanvasGroup above with interactable false also disables it");
  d.field("targetGraphic", &Selectable::targetGraphic)
      .optional()
      .doc("Graphic tinted by the state; none: the first graphic on this object");
  d.field("normalColor", &Selectable::normalColor).doc("Tint while idle");
  d.field("highlightedColor", &Selectable::highlightedColor).doc("Tint while the mouse is over it");
  d.field("pressedColor", &Selectable::pressedColor).doc("Tint while pressed");
  d.field("disabledColor", &Selectable::disabledColor).doc("Tint while not interactable");
}

// Fills an unset target with the object's first graphic, then links that graphic back to this
// selectable so drawColor() can find it. Running it again is harmless: a target already set is
// kept. When two selectables share a graphic, the one that woke last tints it.
void Selectable::wake() {
  if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
  if (Graphic* g = targetGraphic.get()) g->tintedBy_ = this;
}

// Again at creation: code that builds an object may add the graphic after the selectable.
void Selectable::create() { wake(); }

// Clears both states, so the widget does not look pressed or hovered when it is enabled again.
void Selectable::onDisable() {
  pressed_ = false;
  hovered_ = false;
}

bool Selectable::isInteractable() const { return interactable && groupStateOf(object()).interactable; }

// The order of the tests is the priority: disabled hides pressed, and pressed hides hovered.
Color Selectable::currentTint() const {
  if (!isInteractable()) return disabledColor;
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

void Selectable::onPointerDown(const PointerEvent&) {
  if (isInteractable()) pressed_ = true;
}

// Not tied to isInteractable(): a selectable that is disabled in the middle of a press must still
// be released, or it would stay pressed.
void Selectable::onPointerUp(const PointerEvent&) { pressed_ = false; }

// Asked again here, because the state may have changed since the press began.
void Selectable::onPointerClick(const PointerEvent&) {
  if (isInteractable()) clicked();
}

void Button::describe(Describe<Button>& d) {
  d.doc("A selectable that calls its onClick list when clicked");
  d.base<Selectable>();
  d.field("onClick", &Button::onClick).doc("Calls made on a click while interactable");
  d.op("Press", &Button::Press).doc("Calls onClick, as a click does");
}

// Does not ask isInteractable(); that test sits in onPointerClick(), so a direct call runs the
// list even while the button is disabled.
void Button::Press() { onClick.invoke(); }

void Toggle::describe(Describe<Toggle>& d) {
  d.doc("A selectable with an on/off state, switched by a click; shows graphic while on");
  d.base<Selectable>();
  d.field("isOn", &Toggle::isOn)
      .doc("The state; scene code and timelines may set it (the graphic follows once a frame)");
  d.field("graphic", &Toggle::graphic).optional().doc("Shown while on (the check mark); none: nothing");
  d.field("offGraphic", &Toggle::offGraphic).optional().doc("Shown while off (an icon's other state); none: nothing");
  d.field("onValueChanged", &Toggle::onValueChanged).doc("Calls made when the state changes");
  d.op("Invert", &Toggle::Invert).doc("Switches the state and calls onValueChanged");
}

// The base links the tint first; then the two graphics are matched to the starting state, without
// calling onValueChanged.
void Toggle::create() {
  Selectable::create();
  showGraphic();
}

// The new state and graphics are in place before the calls go out, so listeners read the new
// value. The early return also stops a listener that sets the same value from calling itself
// without end.
void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  showGraphic();
  onValueChanged.invoke();
}

// Has no early return: the graphics are brought into line even when the value is the same, for
// instance after isOn was written directly.
void Toggle::setIsOnWithoutNotify(bool on) {
  isOn = on;
  showGraphic();
}

// graphic is enabled while on and offGraphic while off. setEnabled() is called only on a
// difference, so running this often costs little and causes no needless switching.
void Toggle::showGraphic() {
  if (Graphic* g = graphic.get(); g && g->enabled() != isOn) g->setEnabled(isOn);
  if (Graphic* g = offGraphic.get(); g && g->enabled() == isOn) g->setEnabled(!isOn);
}

void CounterLabel::describe(Describe<CounterLabel>& d) {
  d.doc("Shows prefix + count on its object's Label");
  d.field("prefix", &CounterLabel::prefix).maxLength(1024).doc("Text shown before the count");
  d.field("count", &CounterLabel::count).doc("The number shown");
  d.op("Increment", &CounterLabel::Increment).doc("Adds 1 to count and shows it");
  d.op("Decrement", &CounterLabel::Decrement).doc("Takes 1 from count and shows it");
  d.op("Refresh", &CounterLabel::Refresh).doc("Shows the current count");
}

void CounterLabel::Increment() {
  ++count;
  Refresh();
}

void CounterLabel::Decrement() {
  --count;
  Refresh();
}

// With prefix "Score: " and count 3 the label reads "Score: 3", and it rebuilds its glyphs at its
// next drawing. Writing count or prefix directly shows nothing until this runs; without a Label it
// does nothing.
void CounterLabel::Refresh() {
  if (Label* l = object().getComponent<Label>()) l->text = prefix + std::to_string(count);
}

void ToggleLabel::describe(Describe<ToggleLabel>& d) {
  d.doc("Shows onText or offText on its object's Label after a toggle's state");
  d.field("toggle", &ToggleLabel::toggle).doc("Toggle whose state picks the text");
  d.field("onText", &ToggleLabel::onText).maxLength(1024).doc("Text while the toggle is on");
  d.field("offText", &ToggleLabel::offText).maxLength(1024).doc("Text while the toggle is off");
  d.op("Refresh", &ToggleLabel::Refresh).doc("Shows the text for the toggle's state now");
}

// Reads the toggle only when called, so a change of state shows after the next call, for example
// one listed in the toggle's onValueChanged. Without a label or a toggle the text stays as it was.
void ToggleLabel::Refresh() {
  Label* l = object().getComponent<Label>();
  if (l && toggle) l->text = toggle->isOn ? onText : offText;
}

}  // namespace pl
