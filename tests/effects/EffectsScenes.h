#pragma once
// Scenes for the effects' tests: the warp chain (a main camera filming a small world into the view
// image, the warp plane, the warp camera with a glow and the WarpManager) and a camera with a
// kaleidoscope. They are written to a temporary folder and loaded as scene data, so the components'
// field names and registration are exercised as a level uses them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>  // Required for: getpid

#include "effects/EffectsComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace game::test {

// A small world in front of the main camera (half-height 10): a white frame, and discs in four
// colours placed off-centre so that any flip, turn or stretch of the picture shows.
inline std::string worldObjects() {
  return R"(
    { "name": "Frame", "components": [ { "type": "ShapeRenderer", "shape": "Polyline", "width": 0.4,
        "points": [[-8, -4.5], [8, -4.5], [8, 4.5], [-8, 4.5]], "color": [1, 1, 1, 1] } ] },
    { "name": "Red", "position": [-5, 2.5, 0], "components": [ { "type": "ShapeRenderer", "shape": "Disc",
        "radius": 1.5, "color": [0.9, 0.1, 0.1, 1] } ] },
    { "name": "Green", "position": [5.5, -1.5, 0], "components": [ { "type": "ShapeRenderer", "shape": "Disc",
        "radius": 1.2, "color": [0.1, 0.8, 0.2, 1] } ] },
    { "name": "Blue", "position": [0, -2.5, 0], "components": [ { "type": "ShapeRenderer", "shape": "RoundedRect",
        "size": [4, 1.5], "radius": 0.3, "color": [0.15, 0.3, 0.95, 1] } ] },
    { "name": "Yellow", "position": [1.5, 2.8, 0], "components": [ { "type": "ShapeRenderer", "shape": "Polygon",
        "points": [[0, 1], [0.9, -0.6], [-0.9, -0.6]], "color": [1, 0.85, 0.1, 1] } ] })";
}

// The warp chain; `warpExtras` adds components to the warp camera's object after the WarpManager.
inline std::string warpScene(const std::string& warpExtras = "") {
  return R"({ "objects": [)" + worldObjects() + R"(,
    { "name": "MainCamera", "position": [0, 0, -10], "components": [ { "type": "Camera", "orthographicSize": 10,
        "depth": -1, "cullingMask": 255, "backgroundColor": [0.12, 0.1, 0.2, 1] } ] },
    { "name": "WarpPlane", "components": [
        { "type": "SkinnedMeshRenderer", "material": "materials/Warp.json", "layer": 8 },
        { "type": "WarpPlaneMesh" } ] },
    { "name": "WarpCamera", "position": [0, 0, -10], "components": [
        { "type": "Camera", "orthographicSize": 0.5, "cullingMask": 256, "backgroundColor": [0, 0, 0, 1] },
        { "type": "GlowEffect", "innerGlowIntensity": 0 },
        { "type": "WarpManager", "mainCamera": {"ref": "MainCamera"}, "warpPlaneRenderer": {"ref": "WarpPlane"},
          "warpPlane": {"ref": "WarpPlane"} })" +
         warpExtras + R"( ] } ] })";
}

// Small shapes round the world's centre, where the kaleidoscopes sample (a radius of 0.2 target
// heights is 2 world units under a camera of half-height 5).
inline std::string centreObjects() {
  return R"(
    { "name": "Orange", "position": [0.9, 0.6, 0], "components": [ { "type": "ShapeRenderer", "shape": "Disc",
        "radius": 0.5, "color": [1, 0.5, 0.1, 1] } ] },
    { "name": "Cyan", "position": [-0.4, 1.3, 0], "components": [ { "type": "ShapeRenderer", "shape": "Polygon",
        "points": [[0, 0.6], [0.5, -0.4], [-0.5, -0.4]], "color": [0.1, 0.9, 0.9, 1] } ] },
    { "name": "Magenta", "position": [0.2, -0.9, 0], "components": [ { "type": "ShapeRenderer", "shape": "RoundedRect",
        "size": [1.6, 0.5], "radius": 0.1, "color": [0.9, 0.2, 0.8, 1] } ] },
    { "name": "Stripe", "components": [ { "type": "ShapeRenderer", "shape": "Polyline", "closed": false, "width": 0.15,
        "points": [[-1.5, -1.5], [0, 0.2], [2, 1.8]], "color": [0.95, 0.95, 0.95, 1] } ] })";
}

// One camera over the world with the given effect component (a JSON object).
inline std::string effectScene(const std::string& effect, const std::string& cameraRect = "[0, 0, 1, 1]") {
  return R"({ "objects": [)" + worldObjects() + "," + centreObjects() + R"(,
    { "name": "Camera", "position": [0, 0, -10], "components": [ { "type": "Camera", "orthographicSize": 5,
        "rect": )" +
         cameraRect + R"(, "backgroundColor": [0.12, 0.1, 0.2, 1] }, )" + effect + R"( ] } ] })";
}

// An engine over the repository's assets with a scene given as text.
class SceneFile {
 public:
  SceneFile() {
    pl::registerCoreComponents();
    pl::registerRenderComponents();
    registerEffectsComponents();
    dir_ = std::filesystem::temp_directory_path() / ("polyloop-effects-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~SceneFile() { std::filesystem::remove_all(dir_); }

  // A new engine, current from then on, whose screen is screenWidth x screenHeight when given.
  std::unique_ptr<pl::Engine> load(const std::string& sceneText, bool withRenderer, int screenWidth = 0,
                                   int screenHeight = 0) {
    auto engine = std::make_unique<pl::Engine>(pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
    engine->makeCurrent();
    if (screenWidth > 0) pl::Graphics::setScreenSize(screenWidth, screenHeight);
    loadInto(*engine, sceneText, withRenderer);
    return engine;
  }
  // The same into an engine that exists (one a GL context draws through).
  void loadInto(pl::Engine& engine, const std::string& sceneText, bool withRenderer) {
    const pl::Engine::Scope bound(engine);
    pl::Shader::setDirectory(engine.assetPath("shaders"));
    if (withRenderer) pl::installRenderer(engine);
    const auto path = dir_ / "Scene.json";
    std::ofstream(path) << sceneText;
    engine.loadSceneNow(path.string());
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace game::test
