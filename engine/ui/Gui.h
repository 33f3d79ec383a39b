#pragma once
// [SECTION] Immediate-mode GUI for debug overlays
// Components that implement GuiHandler have onGUI() called once per frame, after the canvases
// (the last thing drawn), when they are enabled on an active object. Inside onGUI(), Gui::label
// and Gui::button draw at rectangles in screen pixels measured from the TOP-LEFT corner:
//
//   void onGUI() override {
//     Gui::label({4, 0, 300, 20}, "Chunks: " + std::to_string(count));
//     if (Gui::button({Gui::screenWidth() - 172, 2, 170, 20}, "Reset")) reset();
//   }
//
// button() returns true in the frame in which the primary mouse button went down (or a touch
// began) inside its rectangle, so the press is handled in the frame of the click. Without GL the
// calls still answer and nothing is drawn. Outside onGUI() they draw nothing and return false.
// They work on the current engine's GUI (runFrame makes its engine current); with no current
// engine they throw std::logic_error.
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pl {

class Engine;

class GuiHandler {
 public:
  virtual ~GuiHandler() = default;
  virtual void onGUI() = 0;
};

class Gui {
 public:
  static void label(const FloatRect& rect, const std::string& text);
  static bool button(const FloatRect& rect, const std::string& text);
  // A filled rectangle (panels behind labels), and a line `width` pixels thick (outlines).
  static void fill(const FloatRect& rect, const Color& color);
  static void line(Vec2 from, Vec2 to, const Color& color, float width = 1.0f);

  // Text height in pixels (14 unless changed).
  static float fontSize();
  static void setFontSize(float pixels);
  static float screenWidth();
  static float screenHeight();

  // Runs the GUI of the frame: every handler's onGUI(), then the drawing. The UI's render step
  // calls it after the canvases.
  static void runFrame(Engine& engine);
  // A button of the engine's last GUI frame covers the point (pixels, bottom-left origin).
  static bool coveredLastFrame(const Engine& engine, Vec2 point);

  // Handlers outside the scene (developer overlays), drawn after the scene's, in the order added,
  // by this engine only. Not owned: remove one before it goes.
  static void addOverlay(Engine& engine, GuiHandler& handler);
  static void removeOverlay(Engine& engine, GuiHandler& handler);
};

}  // namespace pl
