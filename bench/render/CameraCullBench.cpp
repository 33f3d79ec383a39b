// A camera's choice and culling of the frame's draw items, without GL (the null device draws
// nothing): a 64 x 64 grid of terrain-chunk-sized boxes 16 apart around a perspective camera
// with a spherical reach of 400, as the terrain scene is laid out. Arg 0: no item has a far mesh;
// arg 1: every item has one from 150 on, so the camera measures each item's distance first.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace {

using namespace pl;

Mesh box(float size) {
  Mesh m;
  m.positions = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, size}};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

void BM_CameraChoosesAndCullsItems(benchmark::State& state) {
  const bool withFar = state.range(0) != 0;
  Engine engine;
  engine.makeCurrent();
  Object* o = engine.scene().createObject("Camera");
  o->setLocalPosition({512, 40, 512});
  auto* cam = o->addComponent<Camera>();
  cam->orthographic = false;
  cam->farClipPlane = 400;
  cam->sphericalFarCulling = true;
  const Mesh near = box(16), far = box(16);
  Material material(nullptr);  // no shader: the null device draws nothing anyway
  std::vector<DrawItem> items;
  for (int z = 0; z < 64; ++z)
    for (int x = 0; x < 64; ++x) {
      DrawItem& it = items.emplace_back();
      it.mesh = &near;
      it.material = &material;
      it.model = glm::translate(Mat4(1.0f), Vec3(16.0f * float(x), 0, 16.0f * float(z)));
      if (withFar) {
        it.farMesh = &far;
        it.farDistance = 150;
      }
    }
  for (auto _ : state) cam->render(items);
}
BENCHMARK(BM_CameraChoosesAndCullsItems)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
