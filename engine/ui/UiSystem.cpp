#include "engine/ui/UiSystem.h"

#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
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
  static bool installed = false;
  if (installed) return;
  installed = true;
  addRenderOverlay([](Engine& engine) {
    processUiInput(engine);
    drawCanvases(engine);
  });
  addRenderOverlay([](Engine& engine) { Gui::runFrame(engine); });
}

void drawCanvases(Engine& engine) {
  static std::vector<UiElement> elements;  // reused from frame to frame
  UiPainter& painter = uiPainter();
  if (!painter.begin()) return;
  collectUiElements(engine.scene(), elements);
  for (const UiElement& e : elements) {
    if (e.groups.alpha <= 0) continue;
    for (const auto& c : e.object->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled())
        g->draw(painter, e.pixels, e.scale, e.groups.alpha);
  }
  painter.end();
}

}  // namespace pl
