// Frame time at 1280x720 on the machine's GL (Mesa llvmpipe when headless): a world camera renders
// into a square view image, a second camera shows that image on a screen plane, and a glow image
// effect runs between the second camera's image and the screen. Each iteration is one whole frame,
// finished on the GPU: first drawn straight through the renderer, then as a scene of components
// stepped by the host. The counters report GPU objects created per frame in steady state (must be 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/gl/GlBackend.h"

namespace {

using namespace pl;

// Builds a filled disc as a fan around vertex 0. The rim has segments + 1 vertices because the
// last one repeats the first position to close the circle. The centre keeps the alpha of c and the
// rim has alpha 0, so with blending the disc fades out towards its edge.
Mesh disc(int segments, Color32 c) {
  Mesh m;
  m.positions.push_back({0, 0, 0});
  m.colors.push_back(c);
  for (int i = 0; i <= segments; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    m.positions.push_back({std::cos(a), std::sin(a), 0});
    m.colors.push_back(Color32{c.r, c.g, c.b, 0});
  }
  // With 48 segments the mesh has 50 vertices, numbered 0 to 49. The last triangle is 0, 48, 49,
  // so i + 1 stays in range.
  for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(segments); ++i)
    m.indices.insert(m.indices.end(), {0, i, i + 1});
  return m;
}

void setCamera(const CameraView& cam) { Graphics::setCameraMatrices(cam.viewMatrix(), cam.projectionMatrix()); }

// Draws the frame by direct renderer calls, without scene, components or engine steps, so its time
// can be set against the scene benchmark below.
void BM_TwoCamerasRenderTextureAndGlow(benchmark::State& state) {
  const int W = 1280, H = 720;
  std::string err;
  Engine engine;  // whose renderer the calls below draw with
  engine.makeCurrent();
  // The materials and render textures are declared after ctx. Locals are destroyed in reverse
  // order, so these go while the GL context still exists.
  auto ctx = HeadlessGLContext::create(W, H, &err);
  if (!ctx) {
    // SkipWithError only marks the run as failed. The function has to return by itself before the
    // timing loop.
    state.SkipWithError(err.c_str());
    return;
  }
  Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  auto shapes = std::make_shared<Material>(Shader::find("Transparent"));
  auto plane = std::make_shared<Material>(Shader::find("Unlit"));
  auto view = std::make_shared<RenderTexture>(W, W, false);  // square, the longer side
  view->setWrapMode(WrapMode::Mirror);
  plane->setMainTexture(view);
  // Scale 1.2 with offset -0.1 turns the plane's 0..1 coordinates into -0.1..1.1, centred on the
  // same point. The outer parts lie past the image's edge, where the mirror wrap applies.
  plane->setTextureScale("_MainTex", {1.2f, 1.2f});
  plane->setTextureOffset("_MainTex", {-0.1f, -0.1f});
  auto cameraImage = std::make_shared<RenderTexture>(W, H, true);
  GlowPass glow;
  glow.innerGlowIntensity = 1.0f;

  Mesh blob = disc(48, Color32{255, 180, 60, 255});
  Mesh screenPlane;
  screenPlane.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  screenPlane.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  screenPlane.indices = {0, 1, 2, 0, 2, 3};

  CameraView world;
  world.orthographicSize = 10;
  world.pixelRect = FloatRect{0, 0, float(W), float(W)};
  CameraView warp;
  warp.orthographicSize = 0.5f;
  warp.pixelRect = FloatRect{0, 0, float(W), float(H)};

  int frame = 0;
  // One whole frame. The order matters: the view image must be complete before the plane samples
  // it, and the camera image before the glow reads it.
  auto renderFrame = [&] {
    ++frame;
    Graphics::setRenderTarget(view.get());
    Graphics::clear(true, true, Color{0, 0, 0, 1});
    setCamera(world);
    for (int i = 0; i < 200; ++i) {
      // Blobs are 0.37 apart in phase and advance by 0.01 a frame, so the model matrices change
      // while the one blob mesh is reused. Centres stay within 9 units of the origin on both axes,
      // and scales run from 0.1 to 0.7.
      const float t = static_cast<float>(i) * 0.37f + static_cast<float>(frame) * 0.01f;
      const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), Vec3(std::sin(t) * 9, std::cos(t * 1.3f) * 9, 0)),
                                    Vec3(0.4f + 0.3f * std::sin(t * 2)));
      Graphics::drawMesh(blob, *shapes, model);
    }
    Graphics::setRenderTarget(cameraImage.get());
    Graphics::clear(true, true, Color{0, 0, 0, 1});
    setCamera(warp);
    // The cast keeps the division in floating point: 1280 / 720 + 5 is about 6.78, where integer
    // division would give 6. The corners land at 6.78 on each axis, far beyond the camera's size
    // of 0.5, so the plane fills the target.
    Graphics::drawMesh(screenPlane, *plane, glm::scale(Mat4(1.0f), Vec3(W / float(H) + 5, W / float(H) + 5, 1)));
    glow.render(*cameraImage, nullptr);
    // Waits for the GPU, so an iteration includes the drawing itself and not just the queuing of
    // commands.
    Graphics::finish();
  };
  for (int i = 0; i < 3; ++i) renderFrame();  // warm-up creates the targets and programs
  // Both totals are read after the warm-up, so what the first frames create or upload is left out
  // of the per-frame figures.
  const auto created = gl::objectCounts().created;
  const auto uploads = Graphics::meshUploads();
  for (auto _ : state) renderFrame();
  // An average over the run: one object created in each frame gives 1, a single one in 200 frames
  // gives 0.005.
  state.counters["gpu_objects_created_per_frame"] =
      static_cast<double>(gl::objectCounts().created - created) / static_cast<double>(state.iterations());
  state.counters["mesh_uploads_per_frame"] =
      static_cast<double>(Graphics::meshUploads() - uploads) / static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(ctx->description());
}
// Rates and times use wall time, since work done on the GPU or on rasteriser threads would not
// show in the main thread's CPU time.
BENCHMARK(BM_TwoCamerasRenderTextureAndGlow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Drifts its object on a circle, so every frame has new model matrices but no new geometry.
class Drift : public Component {
  PL_COMPONENT(Drift)
 public:
  static void describe(Describe<Drift>& d) { d.field("phase", &Drift::phase); }
  float phase = 0;

 protected:
  void update() override {
    const float t = phase + clock();
    object().setLocalPosition({std::sin(t) * 9, std::cos(t * 1.3f) * 9, 0});
  }
};

// The same frame through the host: components, the render step, one engine frame per iteration.
void BM_SceneTwoCamerasRenderTextureAndGlow(benchmark::State& state) {
  const int W = 1280, H = 720;
  std::string err;
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  engine.makeCurrent();
  auto ctx = HeadlessGLContext::create(W, H, &err);  // for the engine, gone before it
  if (!ctx) {
    state.SkipWithError(err.c_str());
    return;
  }
  installRenderer(engine);
  auto view = std::make_shared<RenderTexture>(W, W, false);
  view->setWrapMode(WrapMode::Mirror);

  Object* worldCam = engine.scene().createObject("Main Camera");
  worldCam->setLocalPosition({0, 0, -10});
  auto* wc = worldCam->addComponent<Camera>();
  wc->orthographicSize = 10;
  // Only layer 0 is drawn here. The plane on layer 8 must stay out, because it samples the very
  // image this camera renders into.
  wc->cullingMask = 1;
  wc->setTargetTexture(view);
  for (int i = 0; i < 200; ++i) {
    Object* o = engine.scene().createObject("Blob");
    auto* s = o->addComponent<ShapeRenderer>();
    s->shape = ShapeKind::Disc;
    // The radius, between 0.1 and 0.7, is set once. Only positions change later, which leaves the
    // shapes' geometry alone.
    s->radius = 0.4f + 0.3f * std::sin(static_cast<float>(i));
    s->segments = 48;
    s->color = Color{1, 0.7f, 0.25f, 0.8f};
    o->addComponent<Drift>()->phase = static_cast<float>(i) * 0.37f;
  }
  Object* warpCam = engine.scene().createObject("Warp Camera");
  warpCam->setLocalPosition({0, 0, -10});
  auto* pc = warpCam->addComponent<Camera>();
  // Places this camera after the world camera, so the view image is ready when the plane shows it.
  pc->depth = 1;
  pc->orthographicSize = 0.5f;
  pc->cullingMask = 1 << 8;
  warpCam->addComponent<GlowEffect>();
  auto planeMesh = std::make_shared<Mesh>();
  planeMesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  planeMesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  planeMesh->indices = {0, 1, 2, 0, 2, 3};
  Object* plane = engine.scene().createObject("Warp Plane");
  // This quad is half as wide as the one in the direct benchmark, so the same scale puts its
  // corners at about 3.39, still well outside the camera's size of 0.5.
  plane->setLocalScale({W / float(H) + 5, W / float(H) + 5, 1});
  plane->addComponent<MeshFilter>()->setMesh(planeMesh);
  auto* pr = plane->addComponent<MeshRenderer>();
  pr->layer = 8;
  auto mat = std::make_shared<Material>(Shader::find("Unlit"));
  mat->setMainTexture(view);
  pr->setSharedMaterial(mat);

  for (int i = 0; i < 3; ++i) engine.step(1.0f / 60.0f);
  // Drains the warm-up's GPU work, which would otherwise be charged to the first timed iteration.
  Graphics::finish();
  const auto created = gl::objectCounts().created;
  const auto uploads = Graphics::meshUploads();
  for (auto _ : state) {
    // The step is fixed whatever the frame really took, so the blobs move by the same amount each
    // iteration on a fast or a slow machine.
    engine.step(1.0f / 60.0f);
    Graphics::finish();
  }
  state.counters["gpu_objects_created_per_frame"] =
      static_cast<double>(gl::objectCounts().created - created) / static_cast<double>(state.iterations());
  state.counters["mesh_uploads_per_frame"] =
      static_cast<double>(Graphics::meshUploads() - uploads) / static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(ctx->description());
}
BENCHMARK(BM_SceneTwoCamerasRenderTextureAndGlow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
