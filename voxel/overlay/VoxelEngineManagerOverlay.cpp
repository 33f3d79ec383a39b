/*
 * Draws the counters over a quad sized to fit them, then tests one button per generator and hands
 * a pressed one straight to SelectGenerator.
 */
#include "voxel/overlay/VoxelEngineManagerOverlay.h"

#include <algorithm>
#include <memory>

#include "engine/render/Font.h"
#include "engine/ui/UiPainter.h"

namespace VoxelEngine {

// Copies the manager's type information and replaces only its factory, so what it creates is an
// overlay while the fields stay the manager's.
const pl::TypeInfo& VoxelEngineManagerOverlay::Type() {
  static const pl::TypeInfo type = [] {
    pl::TypeInfo t = pl::typeInfoOf<VoxelEngineManager>();
    t.create = []() -> std::unique_ptr<pl::Component> { return std::make_unique<VoxelEngineManagerOverlay>(); };
    return t;
  }();
  return type;
}

void VoxelEngineManagerOverlay::onGUI() {
  if (showDebugInfo) {
    const std::vector<std::string> lines = DebugLines();
    // A translucent backing behind the counters, as wide as the longest line, so the white text
    // reads over a bright sky.
    pl::UiPainter& painter = pl::uiPainter();
    // The empty check also keeps lines.size() - 1 from wrapping round below.
    if (painter.active() && !lines.empty()) {
      float width = 0.0f;
      if (const std::shared_ptr<pl::Font>& font = pl::Font::defaultFont(nullptr))
        for (const std::string& line : lines) width = std::max(width, font->measure(line, pl::Gui::fontSize()));
      const float height = 18.0f * static_cast<float>(lines.size() - 1) + 20.0f;
      // The painter's y grows upwards and the labels' downwards, so the top is flipped: three
      // lines give a height of 56 and a quad from screenHeight - 57 up to the top edge.
      painter.quad({2.0f, pl::Gui::screenHeight() - height - 1.0f, std::min(width, 300.0f) + 8.0f, height + 1.0f},
                   pl::Color{0.05f, 0.07f, 0.1f, 0.55f});
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
      pl::Gui::label({4.0f, 18.0f * static_cast<float>(i), 300.0f, 20.0f}, lines[i]);
  }
  const float x = pl::Gui::screenWidth() - 172.0f;
  const auto& buttons = GeneratorButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (pl::Gui::button({x, 2.0f + 22.0f * static_cast<float>(i), 170.0f, 20.0f}, buttons[i].text)) {
      SelectGenerator(buttons[i]);
    }
  }
}

}  // namespace VoxelEngine
