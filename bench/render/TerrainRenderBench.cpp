// The terrain scene (assets/scenes/VoxelScene.json) at 1280x720 on the machine's GL (Mesa
// llvmpipe when headless), streaming: the scene runs from an empty map with the real renderer and
// its overlay, one engine step of 1/60 s per iteration, the flying target on its automatic path.
// Only the render step is timed (the cameras, the overlay, then a GPU finish), so generation and
// meshing stay out of the figure while still running as they do in the game.
//
// Counters (medians over the frames): draw_ms (wall clock of the render step), submit_ms (of it,
// the part before the GPU finish: on llvmpipe the vertex work runs there), draw_cpu_ms (the
// main thread's CPU time in it, steadier on a loaded machine), chunks_loaded (in the manager's
// map), meshes_drawn (mesh draws sent to the GPU; the overlay adds none), triangles_drawn (what
// those draws sent) and, for the last frame of the run, the same counts.
//
// Each run is 600 frames (10 s of game time). TERRAIN_BENCH_ASSETS=DIR runs the scene of another
// asset folder (a copy with a changed shader or scene, to compare).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/EngineComponents.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Percentile90(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() * 9 / 10];
}

void BM_TerrainSceneStreaming(benchmark::State& state) {
  const int W = 1280, H = 720;
  std::string err;
  pl::registerEngineComponents();
  VoxelEngine::registerVoxelComponents();
  pl::Engine engine{pl::EngineConfig{
      (std::getenv("TERRAIN_BENCH_ASSETS") ? std::getenv("TERRAIN_BENCH_ASSETS") : POLYLOOP_ASSET_DIR), std::nullopt}};
  auto ctx = pl::HeadlessGLContext::create(W, H, &err);  // for the engine, gone before it
  if (!ctx) {
    state.SkipWithError(err.c_str());
    return;
  }
  engine.app().screenWidth = W;
  engine.app().screenHeight = H;
  pl::installRenderer(engine);
  pl::installUi();
  engine.loadBuildList();
  engine.loadSceneNow("VoxelScene");
  auto* manager = engine.scene().findFirst<VoxelEngine::VoxelEngineManager>();
  if (!manager) {
    state.SkipWithError("VoxelScene has no VoxelEngineManager");
    return;
  }

  std::vector<double> drawMs, submitMs, drawCpuMs, loaded, drawn, trianglesDrawn;
  double lastDraw = 0;
  engine.setRenderHook([&] {
    const std::uint64_t draws = pl::Graphics::meshDraws(), triangles = pl::Graphics::trianglesDrawn();
    const double cpu0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    pl::renderFrame(engine);
    const auto t1 = Clock::now();
    pl::Graphics::finish();
    submitMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    lastDraw = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    drawMs.push_back(lastDraw);
    drawCpuMs.push_back(ThreadCpuMs() - cpu0);
    loaded.push_back(static_cast<double>(manager->chunks().size()));
    drawn.push_back(static_cast<double>(pl::Graphics::meshDraws() - draws));
    trianglesDrawn.push_back(static_cast<double>(pl::Graphics::trianglesDrawn() - triangles));
  });
  for (auto _ : state) {
    engine.step(1.0f / 60.0f);
    state.SetIterationTime(lastDraw * 1e-3);
  }
  manager->JoinWorkers();
  double triangles = 0, meshes = 0;
  for (const auto& [pos, chunk] : manager->chunks())
    if (chunk->chunkRenderObject && chunk->chunkRenderObject->mesh()) {
      triangles += static_cast<double>(chunk->chunkRenderObject->mesh()->triangleCount());
      ++meshes;
    }
  state.counters["last_meshes"] = meshes;
  state.counters["last_triangles"] = triangles;

  state.counters["draw_ms"] = Median(drawMs);
  state.counters["draw_ms_p90"] = Percentile90(drawMs);
  state.counters["submit_ms"] = Median(submitMs);
  state.counters["draw_cpu_ms"] = Median(drawCpuMs);
  state.counters["chunks_loaded"] = Median(loaded);
  state.counters["meshes_drawn"] = Median(drawn);
  state.counters["last_loaded"] = loaded.empty() ? 0 : loaded.back();
  state.counters["last_drawn"] = drawn.empty() ? 0 : drawn.back();
  state.counters["triangles_drawn"] = Median(trianglesDrawn);
  state.counters["last_triangles_drawn"] = trianglesDrawn.empty() ? 0 : trianglesDrawn.back();
  state.SetLabel(ctx->description());
}
BENCHMARK(BM_TerrainSceneStreaming)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
