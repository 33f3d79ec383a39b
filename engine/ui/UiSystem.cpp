/*
 * Ties the UI into the engine: it registers the component types, adds the render overlays and
 * draws the canvases. Each frame the first overlay handles pointer input and draws the canvases,
 * and the second runs the immediate-mode GUI on top.
 */
#include "engine/ui/UiSystem.h"

#include <stdexcept>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiContext.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/Widgets.h"

namespace pl {

void registerUiComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/ui");
  r.add<Canvas>();
  r.add<RectTransform>();
  r.add<CanvasGroup>();
  r.add<UIImage>();
  r.add<Label>();
  r.add<Button>();
  r.add<Toggle>();
  r.add<CounterLabel>();
  r.add<ToggleLabel>();
}

void installUi() {
  UiContext& ui = UiContext::current("installUi");
  // A second pair of overlays would process input and draw everything twice a frame.
  if (ui.installed) return;
  ui.installed = true;
  // The overlays belong to the current engine's renderer and go with it.
  addRenderOverlay([](Engine& engine) {
    // Input comes first, so a press or a click changes the widgets before they are drawn in the
    // same frame.
    processUiInput(engine);
    drawCanvases(engine);
  });
  addRenderOverlay([](Engine& engine) { Gui::runFrame(engine); });
}

void drawCanvases(Engine& engine) {
  UiContext& ui = UiContext::of(engine);
  std::vector<UiElement>& elements = ui.drawElements;
  UiPainter& painter = ui.painter;
  if (!painter.begin()) return;
  collectUiElements(engine.scene(), elements);
  for (const UiElement& e : elements) {
    // Skips fully faded groups; their elements are still in the list.
    if (e.groups.alpha <= 0) continue;
    // An object may hold several graphics; the enabled ones are drawn in component order, later
    // ones over earlier ones.
    for (const auto& c : e.object->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled())
        g->draw(painter, e.pixels, e.scale, e.groups.alpha);
  }
  painter.end();
}

}  // namespace pl
