#include "engine/ui/Gui.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Font.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UiContext.h"
#include "engine/ui/UiPainter.h"

namespace pl {
namespace {

using GuiState = UiContext::GuiFrame;
GuiState& gs(const char* call) { return UiContext::current(call).gui; }

bool contains(const FloatRect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

FloatRect fromTopLeft(const FloatRect& r) {
  return FloatRect{r.x, static_cast<float>(Graphics::screenHeight()) - r.y - r.height, r.width, r.height};
}

void drawText(UiContext& ui, const FloatRect& px, const std::string& text, bool centred, const Color& color) {
  UiPainter& painter = ui.painter;
  if (!painter.active() || text.empty()) return;
  GuiState& s = ui.gui;
  std::string err;
  const std::shared_ptr<Font>& font = Font::defaultFont(&err);
  if (!font) {
    if (!s.fontMissingTold) warn("GUI text is not drawn: " + err);
    s.fontMissingTold = true;
    return;
  }
  UiContext::CachedText& t = s.texts[{text, centred}];
  if (t.size != s.fontSize || t.glyphs.indices.empty()) {
    t.atlas = font->buildMesh(text, s.fontSize, centred ? TextAlign::Center : TextAlign::Left, TextVAlign::Middle,
                              Color32{255, 255, 255, 255}, t.glyphs, 1.0f);
    t.size = s.fontSize;
  }
  t.used = s.frame;
  const float pad = 2.0f;
  const Vec2 origin(std::round(centred ? px.x + px.width * 0.5f : px.x + pad), std::round(px.y + px.height * 0.5f));
  if (t.atlas) painter.text(*t.atlas, t.glyphs, origin, color);
}

}  // namespace

void Gui::label(const FloatRect& rect, const std::string& text) {
  UiContext& ui = UiContext::current("Gui::label");
  if (!ui.gui.running) return;
  drawText(ui, fromTopLeft(rect), text, false, Color{1, 1, 1, 1});
}

bool Gui::button(const FloatRect& rect, const std::string& text) {
  UiContext& ui = UiContext::current("Gui::button");
  GuiState& s = ui.gui;
  if (!s.running) return false;
  const FloatRect px = fromTopLeft(rect);
  s.buttons.push_back(px);
  const Input& in = Engine::current()->input();
  const bool over = contains(px, in.mousePosition());
  bool pressed = in.mouseButtonDown() && over;
  bool touched = false;
  for (const Touch& t : in.touches())
    if (contains(px, t.position)) {
      touched = true;
      if (t.phase == TouchPhase::Began) pressed = true;
    }

  UiPainter& painter = ui.painter;
  if (painter.active()) {
    const bool held = (over && in.mouseButtonHeld()) || touched;
    const Color fill = held   ? Color{0.42f, 0.42f, 0.48f, 0.95f}
                       : over ? Color{0.3f, 0.3f, 0.35f, 0.9f}
                              : Color{0.16f, 0.16f, 0.19f, 0.85f};
    painter.quad(px, Color{0.55f, 0.55f, 0.6f, 0.9f});
    painter.quad(FloatRect{px.x + 1, px.y + 1, px.width - 2, px.height - 2}, fill);
    drawText(ui, px, text, true, Color{1, 1, 1, 1});
  }
  return pressed;
}

float Gui::fontSize() { return gs("Gui::fontSize").fontSize; }
void Gui::setFontSize(float pixels) {
  if (pixels > 0) gs("Gui::setFontSize").fontSize = pixels;
}
float Gui::screenWidth() { return static_cast<float>(Graphics::screenWidth()); }
float Gui::screenHeight() { return static_cast<float>(Graphics::screenHeight()); }

void Gui::runFrame(Engine& engine) {
  // The handlers' calls have no engine argument: they reach this engine's context as the current one.
  Engine::Scope bound(engine);
  UiContext& ui = UiContext::of(engine);
  GuiState& s = ui.gui;
  s.running = true;
  s.frame = engine.time().frame;
  s.buttons.clear();
  UiPainter& painter = ui.painter;
  painter.begin();
  for (GuiHandler* h : engine.scene().findAll<GuiHandler>()) {
    const auto* c = dynamic_cast<const Component*>(h);
    if (c && !c->enabled()) continue;
    try {
      h->onGUI();
    } catch (const std::exception& e) {
      // As with the other steps: one failing overlay must not take the frame down.
      warn(std::string("onGUI of ") + (c ? c->typeName() + " on '" + c->object().name() + "'" : "a handler") +
           " failed: " + e.what());
    }
  }
  painter.end();
  for (auto it = s.texts.begin(); it != s.texts.end();)
    it = it->second.used == s.frame ? std::next(it) : s.texts.erase(it);
  s.lastButtons.swap(s.buttons);
  s.ranBefore = true;
  s.lastFrame = s.frame;
  s.running = false;
}

bool Gui::coveredLastFrame(const Engine& engine, Vec2 point) {
  const UiContext* ui = engine.modules().find<UiContext>();
  if (!ui) return false;
  const GuiState& s = ui->gui;
  // The previous frame's buttons, or this frame's once its GUI has run.
  if (!s.ranBefore || engine.time().frame > s.lastFrame + 1) return false;
  for (const FloatRect& r : s.lastButtons)
    if (contains(r, point)) return true;
  return false;
}

}  // namespace pl
