#pragma once
// The streaming manager as scene data makes it: VoxelEngineManager drawing its debug overlay
// with the host's immediate-mode GUI, the counters (DebugLines) down the top-left corner and one
// button per terrain generator (GeneratorButtons) down the right edge. It is registered under
// the manager's own type name, so scenes, their dumps and their copies see one type; the
// terrain core on its own (tools, benchmarks) has the manager without any UI.
#include "engine/core/Reflection.h"
#include "engine/ui/Gui.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace VoxelEngine {

class VoxelEngineManagerOverlay final : public VoxelEngineManager, public pl::GuiHandler {
 public:
  // VoxelEngineManager's fields and operations, made as this class.
  static const pl::TypeInfo& Type();
  const pl::TypeInfo& typeInfo() const override { return Type(); }

  // The counters when showDebugInfo is set; the buttons always.
  void onGUI() override;
};

}  // namespace VoxelEngine
