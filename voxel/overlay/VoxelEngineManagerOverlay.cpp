#include "voxel/overlay/VoxelEngineManagerOverlay.h"

#include <memory>

namespace VoxelEngine {

const pl::TypeInfo& VoxelEngineManagerOverlay::Type() {
  static const pl::TypeInfo type = [] {
    pl::TypeInfo t = pl::typeInfoOf<VoxelEngineManager>();
    t.create = []() -> std::unique_ptr<pl::Component> {
      return std::make_unique<VoxelEngineManagerOverlay>();
    };
    return t;
  }();
  return type;
}

void VoxelEngineManagerOverlay::onGUI() {
  if (showDebugInfo) {
    const std::vector<std::string> lines = DebugLines();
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
