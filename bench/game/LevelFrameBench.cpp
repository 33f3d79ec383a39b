// The run loop's cost per frame: a level in an auto-pilot run (player casts, checkpoints, danger
// bars, clones, beat pulse, UI layout), headless with the renderer's null device. And what a
// level's load costs, with and without the scene checks that a --log run adds to each load.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/PlayerController.h"

namespace {

void LevelFrame(benchmark::State& state, const char* scene) {
  game::registerGameComponents();
  pl::Engine engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  pl::installRenderer(engine);
  pl::installUi();
  engine.loadBuildList();
  engine.loadSceneNow(scene);
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 40; ++i) engine.step(dt);
  auto* player = engine.scene().findFirst<game::PlayerController>();
  for (pl::Key k : player->easterEggSequence) {
    engine.input().queue({pl::InputEvent::Type::KeyDown, k, {}, 0});
    engine.step(dt);
    engine.input().queue({pl::InputEvent::Type::KeyUp, k, {}, 0});
  }
  for (auto _ : state) engine.step(dt);
  state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
}

// Loads the level again and again (its templates stay loaded after the first).
void LevelLoad(benchmark::State& state, const char* scene, bool checked) {
  game::registerGameComponents();
  pl::Engine engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  pl::installRenderer(engine);
  pl::installUi();
  engine.loadBuildList();
  std::size_t findings = 0;
  if (checked) engine.setLoadCheck([&findings](const pl::CheckFinding&) { ++findings; });
  for (auto _ : state) engine.loadSceneNow(scene);
  state.counters["findings"] = static_cast<double>(findings);
}

BENCHMARK_CAPTURE(LevelFrame, Square, "SquareScene")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LevelLoad, Hexagon, "HexagonScene", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LevelLoad, HexagonChecked, "HexagonScene", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LevelFrame, Hexagon, "HexagonScene")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
