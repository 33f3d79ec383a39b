/*
 * Runs the immediate-mode GUI: runFrame() calls each handler's onGUI(), and the calls made there
 * answer from the frame's input and send their quads to the painter. The running flag is set only
 * during that loop, and label, button, fill and line check it first. Callers measure rectangles
 * from the top-left, while input, painter and stored buttons count from the bottom-left, so
 * fromTopLeft() converts each one on entry. Button rectangles gather during the frame and are
 * swapped into lastButtons at its end, which is what coveredLastFrame() tests.
 */
#include "engine/ui/Gui.h"

#include <algorithm>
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

// Left and bottom edges are inside, right and top edges are not, so two rectangles that share an
// edge never both contain a point. With x 10 and width 20, 10 is inside and 30 is not.
bool contains(const FloatRect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The engine's handlers outside its scene (Gui::addOverlay).
struct GuiOverlays {
  std::vector<GuiHandler*> handlers;
};

// Flips y and moves the origin to the rectangle's lower edge: on a screen 600 high, y 2 with
// height 20 becomes 600 - 2 - 20 = 578.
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
  // The size is not part of the key, so the same text asked for in two sizes within a frame shares
  // one entry and is rebuilt at each change of size.
  UiContext::CachedText& t = s.texts[{text, centred}];
  if (t.size != s.fontSize || t.glyphs.indices.empty()) {
    // The glyphs are baked white, so the colour given to painter.text() decides the result and one
    // entry serves every colour.
    t.atlas = font->buildMesh(text, s.fontSize, centred ? TextAlign::Center : TextAlign::Left, TextVAlign::Middle,
                              Color32{255, 255, 255, 255}, t.glyphs, 1.0f);
    t.size = s.fontSize;
  }
  // Marks the entry as drawn in this frame; runFrame() erases the entries that lack the mark.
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
  // Recorded before the painter is looked at, so the button covers the pointer even when nothing
  // can be drawn.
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
    // One pixel smaller on each side, so the lighter quad beneath shows as a border.
    painter.quad(FloatRect{px.x + 1, px.y + 1, px.width - 2, px.height - 2}, fill);
    drawText(ui, px, text, true, Color{1, 1, 1, 1});
  }
  return pressed;
}

void Gui::fill(const FloatRect& rect, const Color& color) {
  if (gs("Gui::fill").running && uiPainter().active()) uiPainter().quad(fromTopLeft(rect), color);
}

void Gui::line(Vec2 from, Vec2 to, const Color& color, float width) {
  UiPainter& painter = uiPainter();
  // Written as !(width > 0) so that a NaN width is refused too.
  if (!gs("Gui::line").running || !painter.active() || !(width > 0)) return;
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
  // The painter draws upright quads: a line is a row of squares, one a pixel along it. Lines far
  // off the screen are cut to it first, so a stray point costs no more than the screen's width.
  const float w = Gui::screenWidth(), h = Gui::screenHeight();
  const Vec2 d = to - from;
  // The line is from + d * t, and t0..t1 is the part kept. Each of the four passes cuts it at one
  // screen edge, widened by the line's width. On a screen 800 wide, a level line of width 1 from x
  // -1000 to 1000 gets t0 = -999 / -2000 = 0.4995 and t1 = 1801 / 2000 = 0.9005, so it runs from x
  // -1 to 801.
  float t0 = 0, t1 = 1;
  const float p[4] = {-d.x, d.x, -d.y, d.y},
              q[4] = {from.x + width, w + width - from.x, from.y + width, h + width - from.y};
  for (int i = 0; i < 4; ++i) {
    // The line is parallel to this edge: it lies wholly outside or the edge cuts nothing, and the
    // division below must not run with zero.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const float r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  // The line enters after it has left, so it misses the screen.
  if (!(t0 <= t1)) return;
  const Vec2 a = from + d * t0, b = from + d * t1;
  const float length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  // Counted along the longer axis: a length of 10 gives 11 squares, both ends included. The cap
  // bounds the work and keeps the cast in range.
  const int steps = static_cast<int>(std::min(length, 16384.0f)) + 1;
  for (int i = 0; i < steps; ++i) {
    // A line shorter than a pixel has one step, where steps - 1 would divide by zero.
    const Vec2 at = steps == 1 ? a : a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps - 1));
    painter.quad(fromTopLeft(FloatRect{at.x - width * 0.5f, at.y - width * 0.5f, width, width}), color);
  }
}

// The list is not checked for duplicates: a handler added twice runs twice a frame, and
// removeOverlay() takes out both entries.
void Gui::addOverlay(Engine& engine, GuiHandler& handler) {
  engine.modules().get<GuiOverlays>().handlers.push_back(&handler);
}

void Gui::removeOverlay(Engine& engine, GuiHandler& handler) {
  auto& list = engine.modules().get<GuiOverlays>().handlers;
  list.erase(std::remove(list.begin(), list.end(), &handler), list.end());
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
  // This is a copy, so an overlay added from inside onGUI() starts with the next frame and does
  // not disturb the loop.
  std::vector<GuiHandler*> handlers = engine.scene().findAll<GuiHandler>();
  if (const GuiOverlays* overlays = engine.modules().find<GuiOverlays>())
    handlers.insert(handlers.end(), overlays->handlers.begin(), overlays->handlers.end());
  for (GuiHandler* h : handlers) {
    // An overlay need not be a component; one that is not has no enabled flag and is called every
    // frame.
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
  // Uses find() rather than get(): a query on a const engine must not create the context.
  const UiContext* ui = engine.modules().find<UiContext>();
  if (!ui) return false;
  // If the GUI last ran in frame 7, its buttons count in frames 7 and 8; from frame 9 on they are
  // stale and cover nothing.
  const GuiState& s = ui->gui;
  // The previous frame's buttons, or this frame's once its GUI has run.
  if (!s.ranBefore || engine.time().frame > s.lastFrame + 1) return false;
  for (const FloatRect& r : s.lastButtons)
    if (contains(r, point)) return true;
  return false;
}

}  // namespace pl
