// The run loop's cost per frame: a level in an auto-pilot run (player casts, checkpoints, danger
// bars, clones, beat pulse, UI layout), headless with the renderer's null device.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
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

BENCHMARK_CAPTURE(LevelFrame, Square, "SquareScene")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LevelFrame, Hexagon, "HexagonScene")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
