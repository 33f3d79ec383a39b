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

Color multiply(const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The font every label uses; a missing font is reported once and turns text drawing off.
const Font* labelFont(Engine& engine) {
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

void CounterLabel::check(SceneCheck& check) const {
  check.needOnObject<Label>(*this, "Label", "the count is shown nowhere");
}

void ToggleLabel::check(SceneCheck& check) const {
  check.needOnObject<Label>(*this, "Label", "the toggle's state is shown nowhere");
}

void Graphic::describe(Describe<Graphic>& d) {
  d.field("color", &Graphic::color);
  d.field("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::drawColor(float alpha) const {
  Color c = color;
  if (const Selectable* s = tintedBy_.get(); s && s->enabled() && s->targetGraphic.get() == this)
    c = multiply(c, s->currentTint());
  c.a *= alpha;
  return c;
}

void UIImage::describe(Describe<UIImage>& d) {
  d.base<Graphic>();
  d.field("sprite", &UIImage::sprite).optional();
  d.field("preserveAspect", &UIImage::preserveAspect);
}

void UIImage::draw(UiPainter& painter, const FloatRect& pixels, float, float alpha) {
  if (!painter.active()) return;
  FloatRect r = pixels;
  Texture2D* tex = sprite.get();
  if (tex && preserveAspect && tex->width() > 0 && tex->height() > 0 && r.width > 0 && r.height > 0) {
    const float aspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
    const float w = std::min(r.width, r.height * aspect), h = w / aspect;
    r = FloatRect{r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
  }
  painter.quad(r, drawColor(alpha), tex);
}

void Label::describe(Describe<Label>& d) {
  d.base<Graphic>();
  d.field("text", &Label::text).maxLength(1024);
  d.field("fontSize", &Label::fontSize).between(0, 512);
  d.field("alignment", &Label::alignment);
}

float Label::preferredWidth() const {
  const Font* font = labelFont(engine());
  return font ? font->measure(text, fontSize) : 0.0f;
}

void Label::draw(UiPainter& painter, const FloatRect& pixels, float scale, float alpha) {
  if (!painter.active() || text.empty() || !(fontSize > 0)) return;
  const Font* font = labelFont(engine());
  if (!font) return;
  const AnchorParts parts = partsOf(alignment);
  const float size = fontSize * scale;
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
  d.field("interactable", &Selectable::interactable);
  d.field("targetGraphic", &Selectable::targetGraphic).optional();
  d.field("normalColor", &Selectable::normalColor);
  d.field("highlightedColor", &Selectable::highlightedColor);
  d.field("pressedColor", &Selectable::pressedColor);
  d.field("disabledColor", &Selectable::disabledColor);
}

void Selectable::wake() {
  if (!targetGraphic) targetGraphic = object().getComponent<Graphic>();
  if (Graphic* g = targetGraphic.get()) g->tintedBy_ = this;
}

// Again at creation: code that builds an object may add the graphic after the selectable.
void Selectable::create() { wake(); }

void Selectable::onDisable() {
  pressed_ = false;
  hovered_ = false;
}

bool Selectable::isInteractable() const { return interactable && groupStateOf(object()).interactable; }

Color Selectable::currentTint() const {
  if (!isInteractable()) return disabledColor;
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

void Selectable::onPointerDown(const PointerEvent&) {
  if (isInteractable()) pressed_ = true;
}

void Selectable::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Selectable::onPointerClick(const PointerEvent&) {
  if (isInteractable()) clicked();
}

void Button::describe(Describe<Button>& d) {
  d.base<Selectable>();
  d.field("onClick", &Button::onClick);
  d.op("Press", &Button::Press);
}

void Button::Press() { onClick.invoke(); }

void Toggle::describe(Describe<Toggle>& d) {
  d.base<Selectable>();
  d.field("isOn", &Toggle::isOn);
  d.field("graphic", &Toggle::graphic).optional();
  d.field("offGraphic", &Toggle::offGraphic).optional();
  d.field("onValueChanged", &Toggle::onValueChanged);
  d.op("Invert", &Toggle::Invert);
}

void Toggle::create() {
  Selectable::create();
  showGraphic();
}

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  showGraphic();
  onValueChanged.invoke();
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn = on;
  showGraphic();
}

void Toggle::showGraphic() {
  if (Graphic* g = graphic.get(); g && g->enabled() != isOn) g->setEnabled(isOn);
  if (Graphic* g = offGraphic.get(); g && g->enabled() == isOn) g->setEnabled(!isOn);
}

void CounterLabel::describe(Describe<CounterLabel>& d) {
  d.field("prefix", &CounterLabel::prefix).maxLength(1024);
  d.field("count", &CounterLabel::count);
  d.op("Increment", &CounterLabel::Increment);
  d.op("Decrement", &CounterLabel::Decrement);
  d.op("Refresh", &CounterLabel::Refresh);
}

void CounterLabel::Increment() {
  ++count;
  Refresh();
}

void CounterLabel::Decrement() {
  --count;
  Refresh();
}

void CounterLabel::Refresh() {
  if (Label* l = object().getComponent<Label>()) l->text = prefix + std::to_string(count);
}

void ToggleLabel::describe(Describe<ToggleLabel>& d) {
  d.field("toggle", &ToggleLabel::toggle);
  d.field("onText", &ToggleLabel::onText).maxLength(1024);
  d.field("offText", &ToggleLabel::offText).maxLength(1024);
  d.op("Refresh", &ToggleLabel::Refresh);
}

void ToggleLabel::Refresh() {
  Label* l = object().getComponent<Label>();
  if (l && toggle) l->text = toggle->isOn ? onText : offText;
}

}  // namespace pl
