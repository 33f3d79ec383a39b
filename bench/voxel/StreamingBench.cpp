// Terrain streaming, headless (meshes built, nothing drawn), with the manager's default
// settings and the terrain scene's noise.
//
// BM_Fill/<generator>/<frames>: from an empty map, the wall time until every chunk within the
//   load distance of a still target at (0, 50, 0) is loaded and every meshable one meshed (no
//   load in flight, mesh queue empty). <frames> is how frame durations are fed to the host:
//   "60Hz" steps of 1/60 s (a display-paced loop: the frame rate stays below targetFPS, so one
//   chunk is meshed per frame), "free" the wall time of the previous frame (as the desktop loop
//   does without vsync).
// BM_Move/<generator>/<frames>: after that fill, the target moves at 100 voxels per second
//   along x for 30 s of game time (in "free" frames that is 30 s of wall time too). Reports frames whose late-frame
//   pass exceeded 16 ms, the longest pass and frame, peak and late resident memory (VmHWM, VmRSS at 10/20/30 s), and
//   the largest counts of loaded chunks, pooled chunks and render objects.
//
// Run one benchmark per process for a clean peak: --benchmark_filter=BM_Move/GrassLand
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace {

using namespace VoxelEngine;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Kilobytes of a /proc/self/status field ("VmRSS", "VmHWM").
double StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == std::string(field) + ":") {
      double kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(4096, '\n');
  }
  return 0;
}

struct World {
  pl::Engine engine;
  VoxelEngineManager* manager = nullptr;
  pl::Object* target = nullptr;
  std::vector<Vector3i> inRange;  // every chunk position within the load distance

  explicit World(const std::string& generator) {
    registerVoxelComponents();
    engine.loadSceneNow(POLYLOOP_TERRAIN_SCENE);
    manager = engine.scene().findFirst<VoxelEngineManager>();
    target = engine.scene().createObject("Target");
    manager->targetTransform = target;
    for (TerrainGeneratorBase* g : engine.scene().findAll<TerrainGeneratorBase>())
      if (generator == g->Name()) manager->SetTerrainGenerator(g);
  }
  ~World() { manager->JoinWorkers(); }

  void CollectInRange() {
    inRange.clear();
    const int r = manager->ScanRadius() + 2, y = manager->ScanHalfHeight() + 2;
    const Vector3i t = manager->TargetChunk();
    const float l2 = manager->loadDistance * manager->loadDistance;
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -y; dy <= y; ++dy)
        for (int dz = -r; dz <= r; ++dz) {
          const Vector3i p = t + Vector3i(dx, dy, dz);
          const pl::Vec3 c(float(p.x * 32 + 16), float(p.y * 32 + 16), float(p.z * 32 + 16));
          if (manager->ScaledTargetDistanceSq(c) < l2) inRange.push_back(p);
        }
  }
  bool Filled() const {
    if (manager->LoadsInFlight() != 0 || !manager->meshQueue().empty()) return false;
    for (const Vector3i& p : inRange)
      if (manager->GetChunk(p) == nullptr) return false;
    return true;
  }
  std::size_t RenderObjects() const {
    std::size_t n = 0;
    for (const auto& e : manager->chunks()) n += e.second->chunkRenderObject ? 1 : 0;
    return n;
  }
};

struct FillResult {
  double seconds = 0;
  long frames = 0;
  double maxPassMs = 0;
};

// Steps until the map around the target is full; fixedDt <= 0 feeds the previous frame's time.
FillResult Fill(World& w, float fixedDt) {
  FillResult r;
  w.engine.step(1.0f / 60.0f);  // creation: the generators configure, ResetAll places the target
  w.CollectInRange();
  const auto start = Clock::now();
  float dt = 1.0f / 60.0f;
  while (!w.Filled() && r.frames < 100000) {
    const auto t0 = Clock::now();
    w.engine.step(fixedDt > 0 ? fixedDt : dt);
    const double spent = Seconds(Clock::now() - t0);
    dt = std::min(0.1f, std::max(1e-4f, static_cast<float>(spent)));
    r.maxPassMs = std::max(r.maxPassMs, double(w.manager->updateTimerLastFrame));
    ++r.frames;
  }
  r.seconds = Seconds(Clock::now() - start);
  return r;
}

void BM_Fill(benchmark::State& state, const std::string& generator, float fixedDt) {
  for (auto _ : state) {
    World w(generator);
    const FillResult r = Fill(w, fixedDt);
    state.SetIterationTime(r.seconds);
    state.counters["fill_s"] = r.seconds;
    state.counters["frames"] = double(r.frames);
    state.counters["chunks"] = double(w.manager->chunks().size());
    state.counters["in_range"] = double(w.inRange.size());
    state.counters["meshed"] = double(w.RenderObjects());
    state.counters["max_pass_ms"] = r.maxPassMs;
    state.counters["avg_fps"] = w.manager->averageFPS;
  }
}

void BM_Move(benchmark::State& state, const std::string& generator, bool freeFrames) {
  for (auto _ : state) {
    World w(generator);
    const FillResult fill = Fill(w, freeFrames ? 0.0f : 1.0f / 60.0f);
    float dt = 1.0f / 60.0f;
    const double seconds = 30.0;
    long over16 = 0;
    double maxPass = 0, maxFrame = 0, rss10 = 0, rss20 = 0;
    std::size_t maxLoaded = 0, maxObjects = 0, minLoaded = w.manager->chunks().size();
    std::int32_t maxPooledChunks = 0, maxPooledObjects = 0, maxQueue = 0;
    std::size_t maxMeshQueue = 0;
    const auto start = Clock::now();
    const double clock0 = w.engine.time().clock;
    for (long f = 1; w.engine.time().clock - clock0 < seconds - 1e-6; ++f) {
      const double game = w.engine.time().clock - clock0;
      w.target->setPosition(w.target->position() + pl::Vec3(100.0f * dt, 0, 0));
      const auto t0 = Clock::now();
      w.engine.step(dt);
      const double spent = Seconds(Clock::now() - t0);
      maxFrame = std::max(maxFrame, spent * 1000.0);
      if (freeFrames) dt = std::min(0.1f, std::max(1e-4f, static_cast<float>(spent)));
      const int pass = w.manager->updateTimerLastFrame;
      if (pass > 16) ++over16;
      maxPass = std::max(maxPass, double(pass));
      maxLoaded = std::max(maxLoaded, w.manager->chunks().size());
      minLoaded = std::min(minLoaded, w.manager->chunks().size());
      maxObjects = std::max(maxObjects, w.RenderObjects());
      maxPooledChunks = std::max(maxPooledChunks, VoxelEngineManager::chunkPool().Count());
      maxPooledObjects = std::max(maxPooledObjects, Chunk::chunkRenderObjectPool().Count());
      maxQueue = std::max(maxQueue, w.manager->loadQueue().Count());
      maxMeshQueue = std::max(maxMeshQueue, w.manager->meshQueue().size());
      if (rss10 == 0 && game >= 10.0) rss10 = StatusKb("VmRSS");
      if (rss20 == 0 && game >= 20.0) rss20 = StatusKb("VmRSS");
      (void)f;
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
    state.counters["fill_s"] = fill.seconds;
    state.counters["passes_over_16ms"] = double(over16);
    state.counters["max_pass_ms"] = maxPass;
    state.counters["max_frame_ms"] = maxFrame;
    state.counters["peak_rss_MB"] = StatusKb("VmHWM") / 1024.0;
    state.counters["rss10_MB"] = rss10 / 1024.0;
    state.counters["rss20_MB"] = rss20 / 1024.0;
    state.counters["rss30_MB"] = StatusKb("VmRSS") / 1024.0;
    state.counters["max_loaded"] = double(maxLoaded);
    state.counters["max_render_objects"] = double(maxObjects);
    state.counters["max_pooled_chunks"] = double(maxPooledChunks);
    state.counters["max_pooled_render_objects"] = double(maxPooledObjects);
    state.counters["max_load_queue"] = double(maxQueue);
    state.counters["max_mesh_queue"] = double(maxMeshQueue);
    state.counters["end_loaded"] = double(w.manager->chunks().size());
    state.counters["min_loaded_after_fill"] = double(minLoaded);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Fill, GrassLand / 60Hz, std::string("TerrainGenerator_GrassLand"), 1.0f / 60.0f)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Fill, GrassLand / free, std::string("TerrainGenerator_GrassLand"), 0.0f)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Fill, Caves / 60Hz, std::string("TerrainGeneratorSIMD_Caves"), 1.0f / 60.0f)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Fill, Caves / free, std::string("TerrainGeneratorSIMD_Caves"), 0.0f)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Move, GrassLand / 60Hz, std::string("TerrainGenerator_GrassLand"), false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Move, GrassLand / free, std::string("TerrainGenerator_GrassLand"), true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Move, Caves / 60Hz, std::string("TerrainGeneratorSIMD_Caves"), false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Move, Caves / free, std::string("TerrainGeneratorSIMD_Caves"), true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
