#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Font.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderers.h"
#include "engine/render/TextRenderer.h"

namespace pl {
namespace {

// Renderers draw only through cameras: without one the screen shows the clear colour alone.
void checkSceneHasCamera(SceneCheck& check) {
  if (check.isScene() && check.all<Camera>().empty() && !check.all<Renderer>().empty())
    check.report("the scene has renderers but no camera: it draws nothing but black");
}

}  // namespace

void registerRenderComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/render");
  r.add<Camera>();
  r.add<CameraShaker>();
  r.add<GlowEffect>();
  r.add<Light>();
  r.add<MeshFilter>();
  r.add<MeshRenderer>();
  r.add<ParticleBurst>();
  r.add<ShapeRenderer>();
  r.add<SkinnedMeshRenderer>();
  r.add<SpriteRenderer>();
  r.add<TextRenderer>();
  r.addCheck("a camera", checkSceneHasCamera);
}

void installRenderer(Engine& engine) {
  RenderContext& c = engine.modules().get<RenderContext>();
  c.assetRoot = engine.assetDir();
  c.shaders.directory = engine.assetPath("shaders");
  // The checkout's assets hold no font (the build copies it into its own); an asset folder that
  // brings a fonts/ folder uses its own.
  std::error_code ec;
  if (std::filesystem::is_directory(engine.assetPath("fonts"), ec)) c.fonts.directory = engine.assetPath("fonts");
  engine.setRenderHook([&engine] { renderFrame(engine); });
}

int addRenderOverlay(std::function<void(Engine&)> overlay) {
  RenderContext::Frame& f = RenderContext::current("addRenderOverlay").frame;
  const int id = f.nextOverlay++;
  f.overlays[id] = std::move(overlay);
  return id;
}

void removeRenderOverlay(int id) { RenderContext::current("removeRenderOverlay").frame.overlays.erase(id); }

void renderFrame(Engine& engine) {
  Engine::Scope bound(engine);  // Graphics and the renderers below work on this engine's context
  RenderContext::Frame& f = engine.modules().get<RenderContext>().frame;
  Scene& scene = engine.scene();
  engine.app().screenWidth = Graphics::screenWidth();
  engine.app().screenHeight = Graphics::screenHeight();
  Graphics::setTime(engine.time().now());

  LightingState lights;
  for (Light* l : scene.findAll<Light>())
    if (l->enabled()) {
      lights.enabled = true;
      lights.directionToLight = -glm::normalize(l->object().forward());
      lights.color = l->color * l->intensity;
      lights.color.a = 1;
      lights.ambient = l->ambientColor;
      break;
    }
  Graphics::setLighting(lights);

  f.renderers.clear();
  for (Renderer* r : scene.findAll<Renderer>())
    if (r->enabled()) f.renderers.push_back(r);
  f.items.clear();
  for (Renderer* r : f.renderers) r->collect(f.items);

  f.cameras.clear();
  for (Camera* c : scene.findAll<Camera>())
    if (c->enabled()) f.cameras.push_back(c);
  std::stable_sort(f.cameras.begin(), f.cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  // The screen starts each frame black, so parts no camera covers never show an older frame.
  Graphics::setRenderTarget(nullptr);
  Graphics::clear(true, true, Color{0, 0, 0, 1});
  for (Camera* c : f.cameras) c->render(f.items);

  Graphics::setRenderTarget(nullptr);
  for (auto& [id, overlay] : f.overlays) overlay(engine);
}

}  // namespace pl
