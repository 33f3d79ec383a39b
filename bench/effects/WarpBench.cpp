// Frame time of a level-sized scene at 1280x720 with the warp chain on, on this machine's GL (Mesa
// llvmpipe when headless): the main camera renders a track and a few hundred shapes into the view
// image, the warp camera films the deformable plane through the warp shader and a glow. Each
// iteration is one engine frame, finished on the GPU.
//   BM_WarpFrame/STATE    fixed resolution states (the view image's side in the label)
//   BM_WarpFrameAnimated  as during a run: shader amounts and deformation weights change every frame
//   BM_WarpFrameNoGlow    native resolution without the glow image effect (phones)
//   BM_LevelRun           a level scene (SquareScene) during a run: the real chain, timeline and cues
//   BM_LevelAdaptive      the same level as a measured run, with where the adaptive resolution settles
//   BM_AdaptiveSettle     a measured run: frames last as long as they really take, as on a desktop,
//                         and the adaptive resolution decides; counters give where it settles
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "effects/EffectsComponents.h"
#include "effects/WarpManager.h"
#include "effects/WarpPlaneMesh.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"

namespace {

using namespace pl;

constexpr int kWidth = 1280, kHeight = 720;

struct WarpScene {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<HeadlessGLContext> gl;  // made for the engine, and gone before it
  game::WarpManager* warp = nullptr;
  SkinnedMeshRenderer* plane = nullptr;
};

// A track of two square walls (like a level) and 300 discs and triangles inside the view.
void addWorld(Scene& scene) {
  auto wall = [&](float half) {
    auto* s = scene.createObject("Wall")->addComponent<ShapeRenderer>();
    s->shape = ShapeKind::Polyline;
    s->points = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
    s->width = 0.16f;
    s->color = Color{0.2f, 0.9f, 1.0f, 1};
  };
  wall(5.3f);
  wall(2.7f);
  for (int i = 0; i < 300; ++i) {
    Object* o = scene.createObject("Shape");
    const float t = static_cast<float>(i) * 0.618f;
    o->setLocalPosition({std::sin(t * 3.1f) * 9.0f, std::cos(t * 1.7f) * 9.0f, 0});
    auto* s = o->addComponent<ShapeRenderer>();
    s->shape = i % 2 ? ShapeKind::Disc : ShapeKind::Polygon;
    s->radius = 0.2f + 0.15f * std::sin(t);
    s->points = {{0, 0.3f}, {0.26f, -0.15f}, {-0.26f, -0.15f}};
    s->color = Color{0.5f + 0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t * 0.7f), 0.8f, 1};
  }
}

bool makeScene(WarpScene& s, benchmark::State& state, bool superSample, int factor, bool glow = true) {
  std::string err;
  registerRenderComponents();
  game::registerEffectsComponents();
  s.engine = std::make_unique<Engine>(EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  s.engine->makeCurrent();
  s.gl = HeadlessGLContext::create(kWidth, kHeight, &err);
  if (!s.gl) {
    state.SkipWithError(err.c_str());
    return false;
  }
  installRenderer(*s.engine);
  Scene& scene = s.engine->scene();
  addWorld(scene);

  Object* mainCam = scene.createObject("MainCamera");
  mainCam->setLocalPosition({0, 0, -10});
  auto* main = mainCam->addComponent<Camera>();
  main->orthographicSize = 10;
  main->depth = -1;
  main->cullingMask = ~(1 << 8);
  main->backgroundColor = Color{0.02f, 0.02f, 0.06f, 1};

  Object* planeObject = scene.createObject("WarpPlane");
  s.plane = planeObject->addComponent<SkinnedMeshRenderer>();
  s.plane->layer = 8;
  s.plane->setSharedMaterial(Material::loadAsset(s.engine->assetPath("materials/Warp.json")));
  planeObject->addComponent<game::WarpPlaneMesh>();

  Object* warpCam = scene.createObject("WarpCamera");
  warpCam->setLocalPosition({0, 0, -10});
  auto* cam = warpCam->addComponent<Camera>();
  cam->cullingMask = 1 << 8;
  cam->backgroundColor = Color{0, 0, 0, 1};
  if (glow) warpCam->addComponent<GlowEffect>()->innerGlowIntensity = 0.6f;
  s.warp = warpCam->addComponent<game::WarpManager>();
  s.warp->mainCamera = main;
  s.warp->warpPlaneRenderer = s.plane;
  s.warp->warpPlane = planeObject;
  s.warp->superSample = superSample;
  s.warp->sampleFactor = factor;
  return true;
}

std::string stateName(const game::WarpManager& w) {
  return std::string(w.superSample ? "super " : "sub ") + std::to_string(w.sampleFactor) + ", view image " +
         std::to_string(w.rt ? w.rt->width() : 0) + "^2";
}

void runFrames(benchmark::State& state, WarpScene& s, bool animate) {
  // Decisions off: the state under test must hold for the whole measurement.
  s.warp->fpsCheckCooldown = 1e9f;
  for (int i = 0; i < 3; ++i) s.engine->step(1.0f / 60.0f);
  Graphics::finish();
  Material* m = s.plane->sharedMaterial().get();
  int frame = 0;
  for (auto _ : state) {
    if (animate) {
      const float t = static_cast<float>(++frame) / 60.0f;
      m->setFloat("_NoiseAmount", 0.5f + 0.5f * std::sin(t * 3.0f));
      m->setFloat("_PsychedelicAmount", 0.3f + 0.3f * std::sin(t * 2.0f));
      m->setFloat("_InversionAmount", 0.5f + 0.5f * std::sin(t * 8.0f));
      for (int k = 0; k < 7; ++k)
        s.plane->setBlendShapeWeight(k, 50.0f + 50.0f * std::sin(t * (1.0f + 0.3f * static_cast<float>(k))));
    }
    s.engine->step(1.0f / 60.0f);
    Graphics::finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(stateName(*s.warp) + "; " + s.gl->description());
}

// Argument: 0 = super 2, 1 = super 1 (native), 2 = sub 2, 3 = sub 4.
void BM_WarpFrame(benchmark::State& state) {
  static const std::pair<bool, int> states[] = {{true, 2}, {true, 1}, {false, 2}, {false, 4}};
  const auto [superSample, factor] = states[state.range(0)];
  WarpScene s;
  if (!makeScene(s, state, superSample, factor)) return;
  runFrames(state, s, false);
}
BENCHMARK(BM_WarpFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_WarpFrameAnimated(benchmark::State& state) {
  WarpScene s;
  if (!makeScene(s, state, true, 1)) return;
  runFrames(state, s, true);
}
BENCHMARK(BM_WarpFrameAnimated)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Without the glow on the warp camera (as on phones): the warp camera then draws straight to the screen.
void BM_WarpFrameNoGlow(benchmark::State& state) {
  WarpScene s;
  if (!makeScene(s, state, true, 1, false)) return;
  runFrames(state, s, false);
}
BENCHMARK(BM_WarpFrameNoGlow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// 20 s of game time at the pace the machine manages; the adaptive logic runs with its defaults.
void BM_AdaptiveSettle(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    WarpScene s;
    if (!makeScene(s, state, true, 1)) return;
    state.ResumeTiming();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float dt = 1.0f / 60.0f;
    int frames = 0;
    while (s.engine->time().clock < 20.0) {
      s.engine->step(dt);
      Graphics::finish();
      const auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
      ++frames;
    }
    state.counters["frames"] = frames;
    state.counters["settled_super"] = s.warp->superSample ? 1 : 0;
    state.counters["settled_factor"] = s.warp->sampleFactor;
    state.counters["settled_side"] = s.warp->rt ? s.warp->rt->width() : 0;
    state.counters["last_avg_fps"] = s.warp->curAvgFPS;
    state.counters["rebuilds"] = s.warp->rebuildCount();
    state.SetLabel(stateName(*s.warp));
  }
}
BENCHMARK(BM_AdaptiveSettle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A level as the runner plays it, headless: the run starts with a Space press.
struct LevelScene {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<HeadlessGLContext> gl;  // made for the engine, and gone before it
  game::WarpManager* warp = nullptr;
};

bool startLevelRun(LevelScene& s, benchmark::State& state) {
  std::string err;
  game::registerGameComponents();
  s.engine = std::make_unique<Engine>(EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
  s.engine->makeCurrent();
  s.gl = HeadlessGLContext::create(kWidth, kHeight, &err);
  if (!s.gl) {
    state.SkipWithError(err.c_str());
    return false;
  }
  installRenderer(*s.engine);
  installUi();
  s.engine->loadBuildList();
  s.engine->loadSceneNow("SquareScene");
  s.warp = s.engine->scene().findFirst<game::WarpManager>();
  for (int i = 0; i < 60; ++i) s.engine->step(1.0f / 60.0f);
  s.engine->input().queue({InputEvent::Type::KeyDown, Key::Space, {}, 0});
  s.engine->step(1.0f / 60.0f);
  s.engine->input().queue({InputEvent::Type::KeyUp, Key::Space, {}, 0});
  return s.warp != nullptr;
}

void BM_LevelRun(benchmark::State& state) {
  LevelScene s;
  if (!startLevelRun(s, state)) return;
  s.warp->fpsCheckCooldown = 1e9f;  // native resolution throughout
  for (auto _ : state) {
    s.engine->step(1.0f / 60.0f);
    Graphics::finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(stateName(*s.warp));
}
BENCHMARK(BM_LevelRun)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_LevelAdaptive(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    LevelScene s;
    if (!startLevelRun(s, state)) return;
    state.ResumeTiming();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float dt = 1.0f / 60.0f;
    int frames = 0;
    const double end = s.engine->time().clock + 20.0;
    while (s.engine->time().clock < end) {
      s.engine->step(dt);
      Graphics::finish();
      const auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
      ++frames;
    }
    state.counters["frames"] = frames;
    state.counters["settled_super"] = s.warp->superSample ? 1 : 0;
    state.counters["settled_factor"] = s.warp->sampleFactor;
    state.counters["settled_side"] = s.warp->rt ? s.warp->rt->width() : 0;
    state.counters["last_avg_fps"] = s.warp->curAvgFPS;
    state.counters["rebuilds"] = s.warp->rebuildCount();
    state.SetLabel(stateName(*s.warp));
  }
}
BENCHMARK(BM_LevelAdaptive)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
