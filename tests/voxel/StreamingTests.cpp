// The streaming manager on a headless scene: the scan box and its distance test, unloading with
// its spared layer, the worker limit against pending meshes, the meshing budget, resets while
// workers run, failing generators, the overlay and the start-up line.
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <tuple>

#include "StreamingWorld.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Renderers.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/scene/TargetFlyer.h"
#include "voxel/scene/VoxelComponents.h"

namespace VoxelEngine {
namespace {

using test::Gate;
using test::OPEN;
using test::SOLID;
using test::StreamingWorld;

using PosSet = std::set<std::tuple<int, int, int>>;

PosSet Queued(const ChunkQueue& q) {
  PosSet out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(q.Count()); ++i) {
    const Vector3i p = q.PositionAt(i);
    out.emplace(p.x, p.y, p.z);
  }
  return out;
}

// Every chunk whose centre is within the load distance of the target is in the map.
bool AllInRangeLoaded(const VoxelEngineManager& m) {
  const int r = m.ScanRadius() + 2, y = m.ScanHalfHeight() + 2;
  const Vector3i t = m.TargetChunk();
  for (int dx = -r; dx <= r; ++dx)
    for (int dy = -y; dy <= y; ++dy)
      for (int dz = -r; dz <= r; ++dz) {
        const Vector3i p = t + Vector3i(dx, dy, dz);
        const pl::Vec3 c(float(p.x * 32 + 16), float(p.y * 32 + 16), float(p.z * 32 + 16));
        if (m.ScaledTargetDistanceSq(c) < m.loadDistance * m.loadDistance && !m.GetChunk(p)) return false;
      }
  return true;
}

TEST_F(StreamingWorld, DefaultsAndDerivedScanSizes) {
  EXPECT_EQ(manager->loadDistance, 400.0f);
  EXPECT_EQ(manager->unloadDistanceModifier, 1.2f);
  EXPECT_EQ(manager->yDistanceModifier, 1.5f);
  EXPECT_EQ(manager->maxThreads, 8);
  EXPECT_EQ(manager->targetFPS, 100.0f);
  EXPECT_TRUE(manager->showDebugInfo);
  EXPECT_EQ(manager->yLoadTick, -1);
  struct Case {
    float load, yMod;
    int r, y;
  };
  const Case cases[] = {
      {400.0f, 1.5f, 12, 20},  // the default box: x, z -13..12 and y -20..19
      {47.5f, 1.5f, 1, 3},     // ceil first: 48 - 16 = 32, one chunk
      {47.0f, 1.5f, 0, 2},    {16.0f, 1.5f, 0, 2},   {15.0f, 1.5f, -1, 0},  // R negative: nothing is ever queued
      {1.0f, 1.5f, -1, 0},    {100.0f, 0.01f, 2, 1},
  };
  for (const Case& c : cases) {
    manager->loadDistance = c.load;
    manager->yDistanceModifier = c.yMod;
    EXPECT_EQ(manager->ScanRadius(), c.r) << c.load;
    EXPECT_EQ(manager->ScanHalfHeight(), c.y) << c.load << " " << c.yMod;
  }
}

TEST_F(StreamingWorld, TargetChunkRoundsHalvesToEvenThenShifts) {
  struct Case {
    pl::Vec3 at;
    Vector3i chunk;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{31.4f, 31.5f, 32.5f}, {0, 1, 1}},
      {{-0.5f, -0.6f, -32.5f}, {0, -1, -1}},
      {{-33, 64, 95.5f}, {-2, 2, 3}},
  };
  for (const Case& c : cases) {
    target->setPosition(c.at);
    EXPECT_EQ(manager->TargetChunk(), c.chunk) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
}

// Nine scans (the first, with yLoadTick -1, then all eight layers) queue exactly the positions
// of the half-open box that pass the distance test; the box is checked against a brute force
// over a wider region. A flat yDistanceModifier makes the box, not the distance, the limit in y.
TEST_F(StreamingWorld, ScanQueuesTheBoxPositionsNearerThanLoadDistance) {
  struct Case {
    float load, yMod;
    pl::Vec3 at;
  };
  const Case cases[] = {
      {48.0f, 1.5f, {16, 16, 16}},
      {80.0f, 1.5f, {-40, 7, 100}},
      {100.0f, 0.01f, {0, 0, 0}},  // Y = 1: only chunk layers -2 (first pass) to 0
      {15.0f, 1.5f, {0, 0, 0}},    // R = -1: nothing
  };
  for (const Case& c : cases) {
    manager->UnloadAllChunks();
    manager->yLoadTick = -1;
    manager->loadDistance = c.load;
    manager->yDistanceModifier = c.yMod;
    target->setPosition(c.at);
    for (int i = 0; i < 9; ++i) manager->UpdateLoadingQueue();
    const int r = manager->ScanRadius(), y = manager->ScanHalfHeight();
    const Vector3i t = manager->TargetChunk();
    PosSet expected;
    for (int dx = -20; dx <= 20; ++dx)
      for (int dy = -30; dy <= 30; ++dy)
        for (int dz = -20; dz <= 20; ++dz) {
          const bool inBox = dx >= -(r + 1) && dx <= r && dz >= -(r + 1) && dz <= r && dy >= -y - 1 && dy <= y - 1;
          if (!inBox) continue;  // y from -Y - 1: the first pass starts one layer lower
          const Vector3i p = t + Vector3i(dx, dy, dz);
          const float d = manager->ScaledTargetDistanceSq(
              pl::Vec3(float(p.x * 32 + 16), float(p.y * 32 + 16), float(p.z * 32 + 16)));
          if (d < c.load * c.load) expected.emplace(p.x, p.y, p.z);
        }
    ASSERT_LT(expected.size(), 256u);
    EXPECT_EQ(Queued(manager->loadQueue()), expected) << c.load;
    EXPECT_EQ(manager->yLoadTick, 0);  // -1, then 0..7 and back to 0
    if (c.load == 15.0f) { EXPECT_TRUE(expected.empty()); }
  }
}

// With the defaults the queue keeps the 256 nearest positions of the first layers; the
// nearest has the smallest scaled distance, and every one is below 160000.
TEST_F(StreamingWorld, DefaultScanKeepsTheNearestBelowTheLoadDistance) {
  target->setPosition(pl::Vec3(0, 0, 0));
  for (int i = 0; i < 9; ++i) manager->UpdateLoadingQueue();
  const ChunkQueue& q = manager->loadQueue();
  ASSERT_EQ(q.Count(), 256);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_LT(q.DistanceAt(i), 160000.0f);
    const Vector3i p = q.PositionAt(i);
    EXPECT_TRUE(p.x >= -13 && p.x <= 12 && p.z >= -13 && p.z <= 12 && p.y >= -21 && p.y <= 19);
  }
  EXPECT_EQ(q.DistanceAt(0), 16.0f * 16.0f * 2.0f + (1.5f * 16.0f) * (1.5f * 16.0f));
}

// A chunk level with the target: 470 away it stays, 490 away it goes in the next pass unless
// its chunk y matches unloadTick in its low five bits, in which case it goes a frame later.
TEST_F(StreamingWorld, UnloadBeyondTheUnloadDistanceSparingOneLayer) {
  struct Case {
    float targetX;
    int chunkY;
    int tick;
    int passesToGo;
  };
  const Case cases[] = {
      {10.0f, 0, 5, 0},     // 470 away: stays (0 = never within the passes tried)
      {-10.0f, 0, 5, 1},    // 490 away: the next pass
      {-10.0f, 0, 0, 2},    // spared layer (0 & 31 == 0): a frame later
      {-10.0f, 32, 0, 2},   // chunk y 32 is layer 0 too
      {-10.0f, -1, 31, 2},  // -1 & 31 == 31
      {-10.0f, -1, 30, 1},
  };
  for (const Case& c : cases) {
    manager->UnloadAllChunks();
    const Vector3i pos(15, c.chunkY, 0);
    manager->LoadChunk(pos);
    target->setPosition(pl::Vec3(c.targetX, float(c.chunkY * 32), 0.0f));
    manager->unloadTick = c.tick;
    int passes = 0;
    while (manager->GetChunk(pos) != nullptr && passes < 3) {
      manager->CheckUnloadChunks();
      ++passes;
    }
    if (c.passesToGo == 0) {
      EXPECT_NE(manager->GetChunk(pos), nullptr) << c.targetX;
    } else {
      EXPECT_EQ(manager->GetChunk(pos), nullptr);
      EXPECT_EQ(passes, c.passesToGo) << c.chunkY << " tick " << c.tick;
    }
    EXPECT_EQ(manager->unloadTick, (c.tick + passes) % 32);
  }
  EXPECT_EQ(manager->unloadTick == 32, false);
}

TEST_F(StreamingWorld, ThreadLimitFallsByOneForEveryFivePendingMeshes) {
  const std::pair<int, int> cases[] = {{0, 8},  {2, 8},  {3, 7},  {7, 7},  {8, 6},
                                       {12, 6}, {13, 5}, {37, 1}, {38, 0}, {60, -4}};
  for (const auto& [pending, limit] : cases) {
    manager->UnloadAllChunks();
    for (int i = 0; i < pending; ++i) manager->QueueChunkMeshing(Vector3i(100, i, 0));
    EXPECT_EQ(manager->ThreadLimit(), limit) << pending;
  }
}

// Flooded chunks need no worker, but they are dequeued only while a worker may start: with 38
// pending meshes nothing loads; with 37 (limit 1) every flooded chunk ahead of the first
// generated one loads, and that one starts the single worker, which stops the loop.
TEST_F(StreamingWorld, PendingMeshesHoldBackEvenFloodedChunks) {
  gen->SetBounds(-64.0f, 64.0f);  // chunk y -4 and below flood solid, 3 and above flood empty
  gen->SetFunction([this](int, int, int) {
    gate.Wait();
    return OPEN;
  });
  auto fill = [this](int pending) {
    manager->UnloadAllChunks();
    for (int i = 0; i < pending; ++i) manager->QueueChunkMeshing(Vector3i(100, i, 0));
  };
  fill(38);
  // Through the queue, nearest first: three flooded positions, then one to generate, then more.
  const Vector3i flooded[] = {{0, 5, 0}, {1, 5, 0}, {2, 5, 0}};
  const Vector3i generated(0, 0, 0), later(3, 5, 0);
  auto enqueue = [&] {
    float d = 1.0f;
    auto& q = const_cast<ChunkQueue&>(manager->loadQueue());
    for (const Vector3i& p : flooded) q.Enqueue(d++, p);
    q.Enqueue(d++, generated);
    q.Enqueue(d++, later);
  };
  enqueue();
  manager->LoadChunksFromQueue();
  EXPECT_TRUE(manager->chunks().empty());
  EXPECT_EQ(manager->loadQueue().Count(), 5);
  EXPECT_EQ(manager->threadCount, 0);

  fill(37);
  enqueue();
  manager->LoadChunksFromQueue();
  for (const Vector3i& p : flooded) EXPECT_NE(manager->GetChunk(p), nullptr) << p.ToString();
  EXPECT_EQ(manager->threadCount, 1);
  EXPECT_EQ(manager->LoadsInFlight(), 1u);
  EXPECT_EQ(manager->GetChunk(generated), nullptr);
  EXPECT_TRUE(manager->loadQueue().Contains(generated));  // being loaded
  EXPECT_EQ(manager->loadQueue().Count(), 1);             // `later` waits
  EXPECT_EQ(manager->GetChunk(later), nullptr);
  gate.Open();
}

TEST_F(StreamingWorld, MeshBudgetIsTheFrameRateSurplusHalvesToEven) {
  struct Case {
    float average, target;
    int budget;
  };
  const Case cases[] = {{60.0f, 100.0f, -40}, {130.4f, 100.0f, 30}, {100.0f, 100.0f, 0},
                        {100.5f, 100.0f, 0},  {101.5f, 100.0f, 2},  {30.6f, 30.0f, 1}};
  for (const Case& c : cases) {
    manager->averageFPS = c.average;
    manager->targetFPS = c.target;
    EXPECT_EQ(manager->MeshBudgetMs(), c.budget) << c.average;
  }
}

// Four chunks of the floor can be meshed at once (those whose seven lower neighbours are in the
// 3 x 2 x 3 block). Below the target frame rate one is meshed per pass; far above it all are,
// and a duplicate entry still counts.
TEST_F(StreamingWorld, MeshingMeshesAtLeastOneAndMoreOnlyWithASurplus) {
  Floor();
  for (int x = 0; x < 3; ++x)
    for (int y = -1; y < 1; ++y)
      for (int z = 0; z < 3; ++z) manager->LoadChunk(Vector3i(x, y, z));
  const std::size_t ready = manager->meshQueue().size();
  ASSERT_EQ(ready, 4u);
  manager->averageFPS = 60.0f;
  for (std::size_t i = 1; i <= ready; ++i) {
    manager->LateFramePass();  // no target set: meshing only
    EXPECT_EQ(manager->meshesLastFrame, 1);
    EXPECT_EQ(manager->meshQueue().size(), ready - i);
  }
  manager->LateFramePass();
  EXPECT_EQ(manager->meshesLastFrame, 0);

  manager->UnloadAllChunks();
  for (int x = 0; x < 3; ++x)
    for (int y = -1; y < 1; ++y)
      for (int z = 0; z < 3; ++z) manager->LoadChunk(Vector3i(x, y, z));
  manager->QueueChunkMeshing(Vector3i(1, 0, 1));  // a duplicate
  manager->QueueChunkMeshing(Vector3i(9, 9, 9));  // not loaded: dropped
  manager->averageFPS = 100000.0f;
  manager->LateFramePass();
  EXPECT_EQ(manager->meshesLastFrame, 5);
  EXPECT_TRUE(manager->meshQueue().empty());
}

// Streaming a floor around a still target, with a generator that is the same on every thread:
// the loaded world hashes the same on one worker and on eight.
TEST_F(StreamingWorld, StreamedWorldIsTheSameOnOneWorkerAndOnEight) {
  gen->SetFunction([](int x, int y, int z) { return y < ((x * 7 + z * 3) & 15) ? SOLID : OPEN; });
  manager->loadDistance = 100.0f;
  // Loading measures to a chunk's centre, unloading to its corner, 33 scaled voxels apart: the
  // default 20 % gap (20 voxels here) would unload and reload edge chunks for ever.
  manager->unloadDistanceModifier = 2.0f;
  std::vector<std::pair<std::size_t, std::uint64_t>> results;
  for (int threads : {1, 8}) {
    manager->maxThreads = threads;
    Step();  // creation: ResetAll puts the target at (0, 50, 0)
    manager->ResetAll(false);
    int maxSeen = 0;
    ASSERT_TRUE(StepUntil([&] {
      maxSeen = std::max(maxSeen, manager->threadCount);
      return AllInRangeLoaded(*manager) && manager->LoadsInFlight() == 0 && manager->meshQueue().empty();
    })) << "loaded "
        << manager->chunks().size() << " queued " << manager->loadQueue().Count() << " tracked "
        << manager->loadQueue().TrackedCount() << " loading " << manager->LoadsInFlight() << " meshes "
        << manager->meshQueue().size() << " threads " << manager->threadCount;
    EXPECT_LE(maxSeen, threads);
    std::vector<std::pair<std::tuple<int, int, int>, std::uint64_t>> hashes;
    for (const auto& e : manager->chunks())
      hashes.push_back({{e.first.x, e.first.y, e.first.z}, test::HashVoxels(*e.second)});
    std::sort(hashes.begin(), hashes.end());
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& e : hashes) h = (h ^ e.second) * 1099511628211ull;
    results.emplace_back(hashes.size(), h);
    // Every meshed chunk shows as a render object under the manager, named after its chunk.
    for (const auto& e : manager->chunks()) {
      if (!e.second->chunkRenderObject) continue;
      pl::Object* o = e.second->chunkRenderObject->sceneObject.get();
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->parent(), root);
      EXPECT_EQ(o->name(), ChunkRenderObject::NameFor(e.first));
      EXPECT_EQ(o->position(), e.second->realPos);
    }
  }
  EXPECT_EQ(results[0], results[1]);
}

// Reset while workers run: the count shows 0 at once, new loads start at once up to the limit,
// and the abandoned loads (generated all solid by the first generator) never reach the map.
TEST_F(StreamingWorld, ResetWhileWorkersRunAbandonsTheirLoads) {
  gen->SetFunction([this](int, int, int) {
    gate.Wait();
    return SOLID;
  });
  auto* open = engine.scene().find("Generators")->addComponent<test::FunctionGenerator>();
  open->SetFunction([](int, int, int) { return OPEN; });
  manager->loadDistance = 200.0f;
  Step(3);
  EXPECT_EQ(manager->threadCount, 8);
  ASSERT_TRUE(StepUntil([&] { return gate.Waiting() >= 8; }));
  const std::size_t queued = manager->loadQueue().TrackedCount();

  manager->SetTerrainGenerator(open);
  manager->ResetAll(false);
  EXPECT_EQ(manager->threadCount, 0);
  EXPECT_EQ(manager->LoadsInFlight(), 0u);
  EXPECT_TRUE(manager->chunks().empty());
  EXPECT_EQ(manager->loadQueue().TrackedCount(), 0u);
  EXPECT_GE(queued, 8u);
  EXPECT_EQ(manager->WorkersAlive(), 8u);  // still running, owning their chunks
  Step();
  EXPECT_EQ(manager->threadCount, 8);

  // Workers are threads the OS schedules: on a busy machine none may finish within a fixed number
  // of frames, so the frames go on (at most a minute) until new loads have arrived.
  gate.Open();
  int frames = 0;
  ASSERT_TRUE(StepUntil([&] {
    for (const auto& e : manager->chunks()) EXPECT_NE(e.second->fillType, Chunk::FillType::Solid) << e.first.ToString();
    return ++frames >= 200 && !manager->chunks().empty();
  }));
  EXPECT_FALSE(::testing::Test::HasFailure());
}

// A host that holds its components to fewer threads (a web page's worker pool) bounds the
// threads alive, not only the loads in flight: after a reset the abandoned workers hold their
// places until they end, and a limit below maxThreads is the most that ever run.
TEST_F(StreamingWorld, AHostsThreadLimitBoundsTheWorkersAliveAcrossAReset) {
  struct Case {
    int hostLimit;
    std::size_t most;
  };
  for (const Case c : {Case{8, 8}, Case{3, 3}}) {
    SCOPED_TRACE(c.hostLimit);
    engine.app().workerThreadLimit = c.hostLimit;
    test::Gate gate;
    gen->SetFunction([&gate](int, int, int) {
      gate.Wait();
      return SOLID;
    });
    manager->ResetAll(false);
    manager->loadDistance = 200.0f;
    ASSERT_TRUE(StepUntil([&] { return gate.Waiting() >= static_cast<int>(c.most); }));
    Step(3);
    EXPECT_EQ(manager->WorkersAlive(), c.most);
    EXPECT_EQ(static_cast<std::size_t>(manager->threadCount), c.most);
    manager->ResetAll(false);
    Step(3);
    EXPECT_EQ(manager->threadCount, 0) << "no new load while the abandoned workers fill the pool";
    EXPECT_EQ(manager->WorkersAlive(), c.most);
    gate.Open();
    std::size_t alive = 0;
    ASSERT_TRUE(StepUntil([&] {
      alive = std::max(alive, manager->WorkersAlive());
      return manager->chunks().size() > 20;
    }));
    EXPECT_LE(alive, c.most);
    manager->JoinWorkers();
  }
}

// Every link of every loaded chunk is the chunk the map holds at that side (a link to a chunk
// that was dropped would point at freed memory).
void ExpectLinksMatchTheMap(const VoxelEngineManager& m) {
  for (const auto& e : m.chunks())
    for (std::size_t d = 0; d < 7; ++d)
      ASSERT_EQ(e.second->adjChunks[d], m.GetChunk(e.first + Chunk::adjChunkVectors[d]))
          << e.first.ToString() << " side " << d;
}

TEST_F(StreamingWorld, LoadChunkOfAQueuedPositionTakesItOutOfTheQueue) {
  Floor();
  manager->loadDistance = 80.0f;
  manager->maxThreads = 0;  // the queue fills, nothing starts
  Step(8);
  ASSERT_GT(manager->loadQueue().Count(), 2);
  const Vector3i first = manager->loadQueue().PositionAt(0);
  const Vector3i second = manager->loadQueue().PositionAt(1);
  const std::int32_t waiting = manager->loadQueue().Count();
  Chunk* loaded = manager->LoadChunk(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(manager->loadQueue().Count(), waiting - 1);
  EXPECT_FALSE(manager->loadQueue().Contains(first));
  EXPECT_EQ(manager->loadQueue().PositionAt(0), second);

  manager->maxThreads = 8;
  ASSERT_TRUE(StepUntil([&] { return manager->loadQueue().TrackedCount() == 0 && manager->threadCount == 0; }));
  EXPECT_EQ(manager->GetChunk(first), loaded);
  ExpectLinksMatchTheMap(*manager);
  manager->MeshQueuedChunks();  // reads every neighbour's voxels
}

TEST_F(StreamingWorld, LoadChunkOfAPositionOnAWorkerFinishesThatWorkersLoad) {
  std::atomic<int> generated{0};
  Vector3i first;
  gen->SetFunction([&](int x, int y, int z) {
    if (x == first.x * 32 && y == first.y * 32 && z == first.z * 32) {
      ++generated;
      gate.Wait();
    }
    return y < 16 ? SOLID : OPEN;
  });
  manager->loadDistance = 80.0f;
  manager->maxThreads = 0;
  Step(8);
  ASSERT_GT(manager->loadQueue().Count(), 1);
  first = manager->loadQueue().PositionAt(0);
  manager->maxThreads = 1;
  Step();
  ASSERT_EQ(manager->LoadsInFlight(), 1u);
  ASSERT_TRUE(StepUntil([&] { return gate.Waiting() == 1; }));
  EXPECT_EQ(manager->GetChunk(first), nullptr);

  // The worker is held at the gate while LoadChunk waits for it.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
  });
  Chunk* loaded = manager->LoadChunk(first);
  opener.join();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(manager->GetChunk(first), loaded);
  EXPECT_EQ(manager->LoadsInFlight(), 0u);
  EXPECT_EQ(manager->threadCount, 0);
  EXPECT_FALSE(manager->loadQueue().Contains(first));
  EXPECT_NE(loaded->fillType, Chunk::FillType::Null);

  manager->maxThreads = 8;
  ASSERT_TRUE(StepUntil([&] { return manager->loadQueue().TrackedCount() == 0 && manager->threadCount == 0; }));
  EXPECT_EQ(generated.load(), 1);
  EXPECT_EQ(manager->GetChunk(first), loaded);
  ExpectLinksMatchTheMap(*manager);
  manager->MeshQueuedChunks();
}

TEST_F(StreamingWorld, ZeroLengthFramesLeaveTheFrameRateFinite) {
  manager->targetFPS = 50.0f;
  for (int i = 0; i < 3; ++i) engine.step(0.0f);
  EXPECT_EQ(manager->averageFPS, 50.0f);
  EXPECT_EQ(manager->deltaTimeFPS, 0.0f);
  Step(3);
  engine.step(0.0f);
  Step(3);
  EXPECT_TRUE(std::isfinite(manager->averageFPS)) << manager->averageFPS;
  EXPECT_GT(manager->averageFPS, 50.0f);
  EXPECT_EQ(manager->DebugLines().back().find("NaN"), std::string::npos);
}

TEST_F(StreamingWorld, AGeneratorThatThrowsOnAWorkerStillEndsItsLoad) {
  gen->SetFunction([](int, int, int) -> std::uint8_t { throw std::runtime_error("noise exploded"); });
  manager->loadDistance = 80.0f;
  int maxThreads = 0;
  // Default bounds: no chunk is flooded, every one goes through a worker.
  ASSERT_TRUE(StepUntil([&] {
    maxThreads = std::max(maxThreads, manager->threadCount);
    return !manager->chunks().empty() && manager->loadQueue().TrackedCount() == 0;
  }));
  EXPECT_GT(maxThreads, 0);
  EXPECT_EQ(manager->threadCount, 0);
  EXPECT_EQ(manager->lastGenerationError(), "noise exploded");
  for (const auto& e : manager->chunks()) EXPECT_EQ(e.second->fillType, Chunk::FillType::Empty);
  // The failure is no line of the debug log: that holds the SIMD level only.
  EXPECT_EQ(engine.log().lines().size(), 1u);
}

TEST_F(StreamingWorld, StartLogsTheSimdLevelOnceAndEscapeQuits) {
  Step(3);
  ASSERT_EQ(engine.log().lines().size(), 1u);
  EXPECT_EQ(engine.log().lines()[0].rfind("SIMD Level: ", 0), 0u) << engine.log().lines()[0];
  EXPECT_EQ(manager->averageFPS > 0.0f, true);
  EXPECT_EQ(target->position(), pl::Vec3(0, 50, 0));
  EXPECT_FALSE(engine.app().quitRequested);
  engine.input().queue({pl::InputEvent::Type::KeyDown, pl::Key::Escape});
  Step();
  EXPECT_TRUE(engine.app().quitRequested);
}

TEST(StreamingStart, NoLogLineWithoutDebugInfo) {
  pl::Engine engine;
  auto* m = engine.scene().createObject("Voxel Engine")->addComponent<VoxelEngineManager>();
  m->showDebugInfo = false;
  engine.step(1.0f / 60.0f);
  EXPECT_TRUE(engine.log().lines().empty());
  EXPECT_EQ(m->averageFPS > 0.0f, true);
}

TEST_F(StreamingWorld, FrameSmoothing) {
  manager->targetFPS = 50.0f;
  Step();  // create: averageFPS = 50, then the first frame's smoothing
  // deltaTimeFPS: 0 + (1/60 - 0) * 0.1; averageFPS: 50 + (1 / deltaTimeFPS - 50) * 0.05.
  const float dtf = (1.0f / 60.0f) * 0.1f;
  EXPECT_FLOAT_EQ(manager->deltaTimeFPS, dtf);
  EXPECT_FLOAT_EQ(manager->averageFPS, 50.0f + (1.0f / dtf - 50.0f) * 0.05f);
}

TEST(StreamingOverlay, OneDecimalRoundsHalvesAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},      {42.66, "42.7"},  {0.25, "0.3"}, {0.35, "0.3"},  // 0.35 is below .35
      {12.34, "12.3"},   {99.96, "100.0"}, {9.95, "9.9"}, {1e6, "1000000.0"},
      {130.4f, "130.4"}, {-2.25, "-2.3"},  {-0.01, "0.0"}};
  for (const auto& [v, s] : cases) EXPECT_EQ(VoxelEngineManager::FormatOneDecimal(v), s) << v;
}

TEST_F(StreamingWorld, OverlayCounters) {
  Floor();
  for (int x = 0; x < 2; ++x)
    for (int y = -1; y < 1; ++y)
      for (int z = 0; z < 2; ++z) manager->LoadChunk(Vector3i(x, y, z));
  manager->meshesLastFrame = 3;
  manager->updateTimerLastFrame = 7;
  manager->threadCount = 2;
  manager->averageFPS = 59.96f;
  const std::vector<std::string> lines = manager->DebugLines();
  const std::vector<std::string> expected = {
      "Pooled Chunks: " + std::to_string(VoxelEngineManager::chunkPool().Count()),
      "Pooled Chunk Render Objects: 0",
      "Chunks Loaded: 8",
      "Chunk Queue: 0",
      "Chunk Mesh Queue: 1",
      "Meshes Last Frame: 3",
      "Update Time Last Frame: 7ms",
      "Thread Count: 2",
      "FPS: 60.0",
  };
  EXPECT_EQ(lines, expected);
}

// The six buttons stand 170 x 20 at x = width - 172, from y = 2 down in steps of 22. A click on
// each selects the first active generator of its class and resets with its light.
TEST_F(StreamingWorld, OverlayButtonsSwitchGeneratorsAndLights) {
  pl::Object* sun = engine.scene().createObject("Sun");
  pl::Object* headlight = engine.scene().createObject("Headlight");
  manager->directionalLight = sun->addComponent<pl::Light>();
  manager->cameraLight = headlight->addComponent<pl::Light>();
  std::vector<TerrainGeneratorBase*> made;
  pl::Object* gens = engine.scene().find("Generators");
  // An inactive GrassLand first: the button must skip it.
  pl::Object* hidden = engine.scene().createObject("Hidden");
  hidden->addComponent<TerrainGenerator_GrassLand>();
  hidden->setActive(false);
  made.push_back(gens->addComponent<TerrainGenerator_GrassLand>());
  test::NoiseSources noise;
  static_cast<TerrainGenerator_GrassLand*>(made[0])->noiseSources = {noise.Scalar({}), noise.Scalar({})};
  made.push_back(gens->addComponent<TerrainGenerator_AlienPlanet>());
  made.push_back(gens->addComponent<TerrainGenerator_CrackedSurface>());
  made.push_back(gens->addComponent<TerrainGeneratorSIMD_Desert>());
  made.push_back(gens->addComponent<TerrainGeneratorSIMD_FloatingIslands>());
  made.push_back(gens->addComponent<TerrainGeneratorSIMD_Caves>());
  manager->loadDistance = 10.0f;  // nothing streams: the generators have no noise here
  Step();
  const auto& buttons = VoxelEngineManager::GeneratorButtons();
  ASSERT_EQ(buttons.size(), 6u);
  const char* texts[] = {"Grass Hills", "Alien Planet", "Cracked Surface", "Desert (SIMD)", "Floating Islands (SIMD)",
                         "Caves (SIMD)"};
  // Press the last first so that every press changes something.
  for (int i = 5; i >= 0; --i) {
    EXPECT_STREQ(buttons[static_cast<std::size_t>(i)].text, texts[i]);
    manager->SetTerrainGenerator(gen);
    manager->LoadChunk(Vector3i(i, 0, 0));
    target->setPosition(pl::Vec3(500, 5, 5));
    const float top = 2.0f + 22.0f * static_cast<float>(i);
    const pl::Vec2 at(1280.0f - 172.0f + 169.0f, 720.0f - (top + 1.0f));  // inside, near a corner
    engine.input().queue({pl::InputEvent::Type::MouseDown, pl::Key::None, at});
    Step();
    engine.input().queue({pl::InputEvent::Type::MouseUp, pl::Key::None, at});
    Step();
    EXPECT_EQ(manager->terrainGenerator.load(), made[static_cast<std::size_t>(i)]) << texts[i];
    EXPECT_TRUE(manager->chunks().empty()) << texts[i];
    EXPECT_EQ(target->position(), pl::Vec3(0, 50, 0));
    const bool caves = i == 5;
    EXPECT_EQ(manager->cameraLight->enabled(), caves) << texts[i];
    EXPECT_EQ(manager->directionalLight->enabled(), !caves) << texts[i];
  }
  // Just outside the first button (one pixel above its top edge) nothing happens.
  manager->SetTerrainGenerator(gen);
  const pl::Vec2 miss(1280.0f - 172.0f + 10.0f, 720.0f - 1.0f);
  engine.input().queue({pl::InputEvent::Type::MouseDown, pl::Key::None, miss});
  Step();
  EXPECT_EQ(manager->terrainGenerator.load(), gen);
}

TEST_F(StreamingWorld, ResetSwitchesLightsOnlyWhenBothAreSet) {
  pl::Object* sun = engine.scene().createObject("Sun");
  manager->directionalLight = sun->addComponent<pl::Light>();
  manager->ResetAll(true);
  EXPECT_TRUE(manager->directionalLight->enabled());
}

// Deactivating the manager's object cancels its routines: the loads are abandoned cleanly
// and no worker outlives it.
TEST_F(StreamingWorld, DeactivationAbandonsLoadsAndWaitsForWorkers) {
  Floor();
  manager->loadDistance = 150.0f;
  Step(2);
  ASSERT_GT(manager->threadCount, 0);
  root->setActive(false);
  EXPECT_EQ(manager->threadCount, 0);
  EXPECT_EQ(manager->WorkersAlive(), 0u);
  EXPECT_TRUE(manager->chunks().empty());
  root->setActive(true);
  ASSERT_TRUE(StepUntil([&] { return manager->chunks().size() > 10; }));
}

// The terrain of the test scene's real generators streamed around a target that moves at 100
// voxels per second along x, with a switch of generator while workers run: the counters stay in
// their bounds every frame (this is also the short run the thread sanitizer job watches).
TEST(StreamingRealTerrain, MovingTargetWithGeneratorSwitches) {
  registerVoxelComponents();
  pl::Engine engine;
  engine.loadSceneNow(VOXEL_TEST_DATA_DIR "/VoxelTerrain.json");
  auto* manager = engine.scene().findFirst<VoxelEngineManager>();
  ASSERT_NE(manager, nullptr);
  pl::Object* target = engine.scene().createObject("Target");
  manager->targetTransform = target;
  manager->loadDistance = 160.0f;
  const auto& buttons = VoxelEngineManager::GeneratorButtons();
  std::size_t maxLoaded = 0;
  for (int frame = 1; frame <= 240; ++frame) {
    engine.step(1.0f / 60.0f);
    if (frame == 80) {
      manager->SelectGenerator(buttons[5]);  // caves, workers running
      EXPECT_EQ(manager->threadCount, 0);
    }
    if (frame == 160) manager->SelectGenerator(buttons[3]);
    target->setPosition(target->position() + pl::Vec3(100.0f / 60.0f, 0, 0));
    ASSERT_LE(manager->threadCount, manager->maxThreads);
    ASSERT_GE(manager->threadCount, 0);
    ASSERT_LE(manager->loadQueue().Count(), ChunkQueue::MAX_QUEUE_SIZE);
    ASSERT_EQ(static_cast<std::size_t>(manager->threadCount), manager->LoadsInFlight());
    maxLoaded = std::max(maxLoaded, manager->chunks().size());
    // Real time for the workers, as frames of a display would give them.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (maxLoaded <= 100 && std::chrono::steady_clock::now() < end) {
    engine.step(1.0f / 60.0f);
    maxLoaded = std::max(maxLoaded, manager->chunks().size());
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_GT(maxLoaded, 100u);
  manager->JoinWorkers();
  EXPECT_EQ(manager->terrainGenerator.load(), engine.scene().findFirst<TerrainGeneratorSIMD_Desert>());
}

// Render objects outlive scenes in the class-wide pool: one cleaned in a scene that has since
// been freed makes a new scene object in the next parent's scene.
TEST(ChunkRenderObjectAcrossScenes, APooledObjectOfAFreedSceneIsMadeAgain) {
  auto ro = std::make_shared<ChunkRenderObject>();
  {
    pl::Engine first;
    pl::Object* parent = first.scene().createObject("Voxel Engine");
    ro->Setup(Vector3i(1, 2, 3), pl::Vec3(32, 64, 96), *parent);
    ro->SetMesh(std::make_unique<pl::Mesh>());
    ro->Clean();
    EXPECT_EQ(ro->sceneObject->name(), "Chunk (Pooled)");
    EXPECT_EQ(ro->mesh(), nullptr);
  }
  EXPECT_FALSE(ro->sceneObject);  // freed with its scene
  pl::Engine second;
  pl::Object* parent = second.scene().createObject("Voxel Engine");
  parent->setPosition(pl::Vec3(5, 0, 0));
  ro->Setup(Vector3i(-2, 0, 15), pl::Vec3(-64, 0, 480), *parent);
  ASSERT_TRUE(ro->sceneObject);
  EXPECT_EQ(ro->sceneObject->parent(), parent);
  EXPECT_EQ(ro->sceneObject->name(), "Chunk (-2,0,15)");
  EXPECT_EQ(ro->sceneObject->position(), pl::Vec3(-64, 0, 480));  // world position
  EXPECT_TRUE(ro->sceneObject->activeSelf());
  ASSERT_TRUE(ro->meshFilter && ro->meshRenderer);
  EXPECT_EQ(&ro->meshFilter->object(), ro->sceneObject.get());
  ro->Destroy();
  EXPECT_FALSE(ro->meshFilter);
  EXPECT_FALSE(ro->sceneObject);
}

// The terrain scene of the build list, headless: it streams on its own (the target flies its
// automatic path and the camera follows), the sun is the light in use, a flying key hands the
// target to the user and P gives it back to the path.
TEST(TerrainSceneAsset, StreamsOnItsOwnAndFlies) {
  registerVoxelComponents();
  pl::registerRenderComponents();
  pl::Engine engine(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  engine.loadBuildList();
  ASSERT_FALSE(engine.buildList().empty());
  EXPECT_EQ(engine.buildList().back(), "VoxelScene");
  engine.loadSceneNow("VoxelScene");
  auto* manager = engine.scene().findFirst<VoxelEngineManager>();
  auto* flyer = engine.scene().findFirst<TargetFlyer>();
  auto* follow = engine.scene().findFirst<FollowCamera>();
  ASSERT_TRUE(manager && flyer && follow);
  ASSERT_TRUE(manager->directionalLight && manager->cameraLight && manager->meshMaterial.asset);
  // Scene data makes the manager that draws the overlay, under the manager's one type name.
  EXPECT_NE(dynamic_cast<VoxelEngineManagerOverlay*>(manager), nullptr);
  EXPECT_EQ(manager->typeName(), "VoxelEngineManager");
  EXPECT_EQ(&manager->typeInfo(), pl::ComponentRegistry::instance().find("VoxelEngineManager"));
  pl::Object& target = flyer->object();
  const auto frame = [&] {
    engine.step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  frame();
  EXPECT_EQ(engine.log().lines().size(), 1u);
  EXPECT_TRUE(manager->directionalLight->enabled());
  EXPECT_FALSE(manager->cameraLight->enabled());
  const pl::Vec3 start = target.position();
  EXPECT_EQ(start.y, 50.0f);
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_TRUE(flyer->automatic);
  EXPECT_GT(glm::length(target.position() - start), 60.0f);  // 2 s at 60 voxels per second
  EXPECT_FALSE(manager->chunks().empty());
  // The camera sits behind and above the target, looking down towards it.
  const pl::Vec3 toTarget = target.position() - follow->object().position();
  EXPECT_GT(follow->object().position().y, target.position().y);
  EXPECT_GT(glm::dot(follow->object().forward(), glm::normalize(toTarget)), 0.9f);

  engine.input().queue({pl::InputEvent::Type::KeyDown, pl::Key::W});
  frame();
  EXPECT_FALSE(flyer->automatic);
  const pl::Vec3 before = target.position();
  frame();
  EXPECT_NEAR(glm::length(target.position() - before), 1.0f, 0.01f);  // 60 / 60
  engine.input().queue({pl::InputEvent::Type::KeyUp, pl::Key::W});
  engine.input().queue({pl::InputEvent::Type::KeyDown, pl::Key::P});
  frame();
  EXPECT_TRUE(flyer->automatic);
  // The engine goes with workers possibly running: the manager's watch waits for them before
  // any generator is freed.
}

}  // namespace
}  // namespace VoxelEngine
