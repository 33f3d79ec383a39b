// Cost of 2D casts against edge counts of the size a level uses (a few hundred), and whether a
// broad phase would pay: colliders' bounds tests against the same casts without them.
// Every benchmark also counts heap allocations per cast, which must stay at 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics2d/ColliderWorld2D.h"
#include "engine/physics2d/Physics2D.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// The replaced pair below is matched (malloc with free); GCC cannot see that across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using pl::Vec2;

constexpr float kPi = 3.14159265f;

std::vector<Vec2> ring(int n, float radius, Vec2 centre = Vec2(0.0f)) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    // A little irregular, like a hand-made track.
    const float r = radius * (1.0f + 0.05f * std::sin(5.0f * a));
    pts.push_back(centre + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return pts;
}

// Directions spread around the circle, reused by every benchmark.
std::vector<Vec2> directions(int n) {
  std::vector<Vec2> d;
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * (static_cast<float>(i) + 0.37f) / static_cast<float>(n);
    d.push_back(Vec2(std::cos(a), std::sin(a)));
  }
  return d;
}

void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/cast"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}

// One closed wall of N edges around the origin, cast from inside: every edge is tested.
void BM_RayInsideClosedChain(benchmark::State& state) {
  pl::ColliderWorld2D world;
  pl::ColliderDesc2D wall;
  wall.shape = pl::Shape2D::edgeChain(ring(static_cast<int>(state.range(0)), 10.0f), true);
  world.add(wall);
  const auto dirs = directions(64);
  std::size_t i = 0;
  const long before = gAllocations.load();
  for (auto _ : state) { benchmark::DoNotOptimize(world.rayCast(Vec2(0.3f, -0.2f), dirs[i++ & 63])); }
  reportAllocations(state, before);
}
BENCHMARK(BM_RayInsideClosedChain)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

// A filled polygon of N edges cast from outside (parity and nearest edge in one pass).
void BM_RayAtFilledPolygon(benchmark::State& state) {
  pl::ColliderWorld2D world;
  pl::ColliderDesc2D poly;
  poly.shape = pl::Shape2D::polygon(ring(static_cast<int>(state.range(0)), 10.0f));
  world.add(poly);
  const auto dirs = directions(64);
  std::size_t i = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const Vec2 d = dirs[i++ & 63];
    benchmark::DoNotOptimize(world.rayCast(d * -30.0f + Vec2(d.y, -d.x), d));
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_RayAtFilledPolygon)->Arg(16)->Arg(256)->Arg(1024);

// N four-edge boxes on a grid, short line casts (the player's contact casts are about 0.5 long):
// with and without each collider's bounds test, to see what finer culling could still save.
pl::ColliderWorld2D boxGrid(int count) {
  pl::ColliderWorld2D world;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  for (int k = 0; k < count; ++k) {
    pl::ColliderDesc2D box;
    box.shape = pl::Shape2D::box(Vec2(0.8f, 0.8f));
    box.transform = pl::Affine2::trs(Vec2(static_cast<float>(k % side), static_cast<float>(k / side)) * 2.0f,
                                     static_cast<float>(k * 7));
    box.isTrigger = k % 4 == 0;
    world.add(box);
  }
  return world;
}

void BM_ShortLinesAmongBoxes(benchmark::State& state) {
  const pl::ColliderWorld2D world = boxGrid(static_cast<int>(state.range(0)));
  const auto dirs = directions(64);
  std::size_t i = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const Vec2 from = Vec2(static_cast<float>(i % 13), static_cast<float>(i % 11)) * 1.5f + 1.0f;
    benchmark::DoNotOptimize(world.lineCast(from, from + dirs[i & 63] * 0.5f));
    ++i;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_ShortLinesAmongBoxes)->Arg(16)->Arg(64)->Arg(256);

void BM_RaysAmongBoxes(benchmark::State& state) {
  const pl::ColliderWorld2D world = boxGrid(static_cast<int>(state.range(0)));
  const bool bounds = state.range(1) != 0;
  const auto dirs = directions(64);
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec2 from = Vec2(static_cast<float>(i % 13), static_cast<float>(i % 11)) * 1.5f + 1.0f;
    const Vec2 d = dirs[i & 63];
    benchmark::DoNotOptimize(bounds ? world.rayCast(from, d) : world.rayCastWithoutBounds(from, d));
    ++i;
  }
  state.SetLabel(bounds ? "bounds" : "no bounds");
}
BENCHMARK(BM_RaysAmongBoxes)->Args({64, 1})->Args({64, 0})->Args({256, 1})->Args({256, 0});

// One moving frame of the player on a level: an outer and an inner wall of 150 edges each and
// eight checkpoint triggers across the track between them; a tutorial ray ahead, two contact
// lines to the rear corners and the two auto-pilot rays.
void BM_PlayerFrame(benchmark::State& state) {
  pl::ColliderWorld2D world;
  pl::ColliderDesc2D outer, inner;
  outer.shape = pl::Shape2D::edgeChain(ring(150, 12.0f), true);
  inner.shape = pl::Shape2D::edgeChain(ring(150, 6.0f), true);
  world.add(outer);
  world.add(inner);
  for (int k = 0; k < 8; ++k) {
    pl::ColliderDesc2D cp;
    cp.shape = pl::Shape2D::box(Vec2(7.0f, 0.2f));
    const float a = 2.0f * kPi * static_cast<float>(k) / 8.0f;
    cp.transform = pl::Affine2::trs(Vec2(std::cos(a), std::sin(a)) * 9.0f, glm::degrees(a));
    cp.isTrigger = true;
    world.add(cp);
  }
  std::size_t i = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const float a = 0.01f * static_cast<float>(i++ % 628);
    const Vec2 p = Vec2(std::cos(a), std::sin(a)) * 9.0f;
    const Vec2 facing(-std::sin(a), std::cos(a));
    const Vec2 left(-facing.y, facing.x);
    const Vec2 prev = p - facing * 0.2f;
    benchmark::DoNotOptimize(world.rayCast(p, facing));
    benchmark::DoNotOptimize(world.rayCast(p - facing * 0.3f + left * 0.3f, facing));
    benchmark::DoNotOptimize(world.rayCast(p - facing * 0.3f - left * 0.3f, facing));
    benchmark::DoNotOptimize(world.lineCast(prev, p - facing * 0.3f + left * 0.3f));
    benchmark::DoNotOptimize(world.lineCast(prev, p - facing * 0.3f - left * 0.3f));
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlayerFrame);

// The same frame through the scene query: colliders as components under a level root, so each
// cast also brings every collider's world transform and fields up to date.
void BM_PlayerFrameInScene(benchmark::State& state) {
  pl::Engine engine;
  pl::Scene& scene = engine.scene();
  pl::Object* level = scene.createObject("Level");
  auto wall = [&](float radius) {
    pl::Object* o = scene.createObject("Wall", level);
    auto* edge = o->addComponent<pl::EdgeCollider2D>();
    const auto pts = ring(150, radius);
    edge->points.assign(pts.begin(), pts.end());
    edge->closed = true;
  };
  wall(12.0f);
  wall(6.0f);
  for (int k = 0; k < 8; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / 8.0f;
    pl::Object* o = scene.createObject("Checkpoint", level);
    o->setPosition(pl::Vec3(std::cos(a) * 9.0f, std::sin(a) * 9.0f, 0.0f));
    o->setRotation(pl::eulerDegrees(pl::Vec3(0.0f, 0.0f, glm::degrees(a))));
    auto* box = o->addComponent<pl::BoxCollider2D>();
    box->size = Vec2(7.0f, 0.2f);
    box->isTrigger = true;
  }
  pl::Physics2D::rayCast(scene, Vec2(0.0f), Vec2(1.0f, 0.0f));  // first sync builds the shapes
  std::size_t i = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    const float a = 0.01f * static_cast<float>(i++ % 628);
    const Vec2 p = Vec2(std::cos(a), std::sin(a)) * 9.0f;
    const Vec2 facing(-std::sin(a), std::cos(a));
    const Vec2 left(-facing.y, facing.x);
    const Vec2 prev = p - facing * 0.2f;
    benchmark::DoNotOptimize(pl::Physics2D::rayCast(scene, p, facing));
    benchmark::DoNotOptimize(pl::Physics2D::rayCast(scene, p - facing * 0.3f + left * 0.3f, facing));
    benchmark::DoNotOptimize(pl::Physics2D::rayCast(scene, p - facing * 0.3f - left * 0.3f, facing));
    benchmark::DoNotOptimize(pl::Physics2D::lineCast(scene, prev, p - facing * 0.3f + left * 0.3f));
    benchmark::DoNotOptimize(pl::Physics2D::lineCast(scene, prev, p - facing * 0.3f - left * 0.3f));
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlayerFrameInScene);

// Moving a collider rebuilds its world edges in place.
void BM_MoveChain(benchmark::State& state) {
  pl::ColliderWorld2D world;
  pl::ColliderDesc2D wall;
  wall.shape = pl::Shape2D::edgeChain(ring(static_cast<int>(state.range(0)), 10.0f), true);
  const pl::ColliderId id = world.add(wall);
  float x = 0.0f;
  const long before = gAllocations.load();
  for (auto _ : state) {
    x += 0.001f;
    world.setTransform(id, pl::Affine2::trs(Vec2(x, 0.0f), x));
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_MoveChain)->Arg(256);

}  // namespace
