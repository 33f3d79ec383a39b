#pragma once
// Everything the UI keeps between calls, one per Engine: made on first use through
// Engine::modules() and destroyed with the engine, after its scene. The canvases' event system,
// the immediate-mode GUI, the painter and the widgets keep no state of their own, so two engines
// in one process share no press, hover, GUI button or painter. Calls without an engine argument
// (Gui::button, uiPainter(), installUi()) work on the current engine's (Engine::current()).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Mesh.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiPainter.h"

namespace pl {

class Engine;
class Object;
class Selectable;
class Texture2D;

struct UiContext {
  UiContext() = default;
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  // The engine's, made on first use.
  static UiContext& of(Engine& engine);
  // The current engine's; throws std::logic_error naming `call` (say "Gui::button") when no
  // engine is current.
  static UiContext& current(const char* call);

  // installUi ran for this engine (its render overlays live in the engine's renderer).
  bool installed = false;

  // The event system: one pointer press (mouse or a touch) from down to up.
  struct Press {
    bool active = false;
    Ref<Object> upTarget;     // took the down event; gets the up event wherever the press ends
    Ref<Object> clickTarget;  // the click handler the press began on
  };
  struct Pointer {
    bool started = false;  // a frame has been processed
    std::uint64_t frame = 0;
    Press mouse;
    std::map<int, Press> touches;
    Ref<Selectable> hovered;
    std::vector<Object*> clicked;  // this frame: a click reaches each handler once, whatever mix of mouse and touch
  } pointer;
  std::vector<UiElement> hitElements;   // reused: hit tests run every frame
  std::vector<UiElement> drawElements;  // reused: the canvases are drawn every frame

  // The immediate-mode GUI.
  struct CachedText {
    Mesh glyphs;
    std::shared_ptr<Texture2D> atlas;  // baked at the GUI's pixel size
    float size = 0;
    std::uint64_t used = 0;
  };
  struct GuiFrame {
    bool running = false;  // inside runFrame: the calls draw and answer
    std::uint64_t frame = 0;
    float fontSize = 14.0f;
    std::vector<FloatRect> buttons;      // this frame's, bottom-left pixels
    std::vector<FloatRect> lastButtons;  // the previous GUI frame's
    bool ranBefore = false;
    std::uint64_t lastFrame = 0;
    // Overlay texts change little from frame to frame: keep their glyphs while they are drawn.
    std::map<std::pair<std::string, bool>, CachedText> texts;
    bool fontMissingTold = false;
  } gui;

  UiPainter painter;
  bool labelFontMissingTold = false;
};

}  // namespace pl
