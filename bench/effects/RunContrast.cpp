// run_contrast: how legible a level stays through an auto-pilot run. It plays the level headless on
// this machine's GL (Mesa llvmpipe), types the auto-pilot key sequence, and every few seconds of
// the run reads the finished picture back and prints the WCAG contrast ratio (L1 + 0.05) /
// (L2 + 0.05) of the walls and of the marker against the ground, L being the relative luminance
// of the colours as they appear on screen (after the warp shader, the glow and the UI).
//
//   run_contrast [--scene NAME] [--seconds S] [--every S] [--size WxH] [--save DIR] [--assets DIR]
//                [--pictures DIR [--failure FRAMES]]
//
// --save writes each sampled picture and its mask as PNG files; --assets plays another asset folder.
// --pictures writes the level's pictures for the README (scripts/make-pictures.sh): NAME-idle.png,
// the marker waiting for its first tap, and NAME-run.png, the last sampled picture of the run.
// --failure then ends the auto-pilot run, starts the next marker with Space and never turns, and
// writes NAME-failure.png FRAMES frames after that marker hits a wall (the burst and the flash).
// On a first run the game slows a marker that heads for a wall, so that run takes a while.
//
// Finding the pixels. The picture's own colours cannot tell wall from ground (that is what is being
// measured), so right after a sampled frame the same frame is drawn once more as a mask, with the
// game state untouched: every world renderer gets a flat key colour (walls, i.e. renderers on
// objects with a solid collider, red; the marker, i.e. the player's renderers, green; everything
// else white), the main camera clears to blue, the UI is hidden, and the warp material keeps its
// geometry (plane deformation, tiling, noise distortion) but loses its colour effects, with the
// mirrored copies blacked out. A pixel of the mask that is clearly red, green or blue is a wall,
// marker or ground pixel of the real track in the picture; blends at edges, other objects, copies
// and UI are left out. The wall and marker sets are shrunk by one pixel and the ground set by three
// (away from anti-aliased edges), and each set's median luminance in the picture is its colour, so
// that glow halos and the odd stray pixel do not decide the figure.
//
// Output: one line per sample (run time, inversion amount, contrasts, pixel counts), then a summary
// line with the minimum and the median of each contrast. Exit status 1 when a sampled picture has a
// wall or marker contrast below 4.5, 2 for bad options, no GL or a picture that cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectsComponents.h"
#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/components/CoreComponents.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Camera.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "run/GameComponents.h"
#include "run/GameStateManager.h"
#include "run/PlayerController.h"

namespace {

using namespace pl;

constexpr float kDt = 1.0f / 60.0f;
constexpr double kGoal = 4.5;

struct Options {
  std::string scene = "SquareScene";
  float seconds = 60, every = 2;
  int width = 1280, height = 720;
  std::string saveDir;
  std::string picturesDir;
  int failureFrames = -1;  // -1: no failure picture
  std::string assets = POLYLOOP_ASSET_DIR;
};

double channelToLinear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(Color32 c) {
  return 0.2126 * channelToLinear(c.r) + 0.7152 * channelToLinear(c.g) + 0.0722 * channelToLinear(c.b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

enum class Kind : std::uint8_t { None, Wall, Marker, Ground };

Kind classify(Color32 c) {
  const bool r = c.r > 200, g = c.g > 200, b = c.b > 200;
  const bool nr = c.r < 40, ng = c.g < 40, nb = c.b < 40;
  if (r && ng && nb) return Kind::Wall;
  if (g && nr && nb) return Kind::Marker;
  if (b && nr && ng) return Kind::Ground;
  return Kind::None;
}

// Pixels of `kind` whose whole (2 * radius + 1)^2 neighbourhood is of that kind too.
std::vector<std::size_t> core(const std::vector<Kind>& kinds, int w, int h, Kind kind, int radius) {
  std::vector<std::size_t> out;
  for (int y = radius; y < h - radius; ++y)
    for (int x = radius; x < w - radius; ++x) {
      bool all = true;
      for (int dy = -radius; dy <= radius && all; ++dy)
        for (int dx = -radius; dx <= radius && all; ++dx)
          all = kinds[static_cast<std::size_t>((y + dy) * w + x + dx)] == kind;
      if (all) out.push_back(static_cast<std::size_t>(y * w + x));
    }
  return out;
}

// The same frame drawn again as the key-colour mask described at the top; everything it changes
// is put back before it returns.
Image renderMask(Engine& engine, game::GameStateManager& state) {
  Scene& scene = engine.scene();
  auto key = [](Color c) {
    auto m = std::make_shared<Material>(Shader::find("Transparent"));
    m->setColor("_Color", c);
    m->renderQueue = 3000;
    return m;
  };
  const auto wallKey = key({1, 0, 0, 1}), markerKey = key({0, 1, 0, 1}), otherKey = key({1, 1, 1, 1});

  struct Saved {
    Renderer* renderer;
    std::shared_ptr<Material> material;
    std::optional<Color> shapeColor;
  };
  std::vector<Saved> saved;
  const int warpLayer = state.warpPlaneRenderer ? state.warpPlaneRenderer->layer : -1;
  for (Renderer* r : scene.findAll<Renderer>()) {
    if (r->layer == warpLayer) continue;
    Object& o = r->object();
    // The renderer's own material, not sharedMaterial(): that gives the stock material of one that has
    // none, and setting the stock one back would pin it (a label would lose its glyph atlas).
    Saved s{r, r->material.asset, std::nullopt};
    bool solid = false;
    for (const auto& c : o.components())
      if (auto* col = dynamic_cast<Collider2D*>(c.get())) solid = solid || !col->isTrigger;
    const bool marker = o.getComponent<game::PlayerController>() != nullptr;
    if (auto* shape = dynamic_cast<ShapeRenderer*>(r); shape && (solid || marker)) {
      s.shapeColor = shape->color;
      shape->color = Color{1, 1, 1, 1};
    }
    r->setSharedMaterial(solid ? wallKey : marker ? markerKey : otherKey);
    saved.push_back(s);
  }
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.findAll<Canvas>())
    if (c->enabled()) {
      c->setEnabled(false);
      canvases.push_back(c);
    }
  Camera* cam = state.cam.get();
  const Color background = cam ? cam->backgroundColor : Color{};
  if (cam) cam->backgroundColor = Color{0, 0, 1, 1};
  GlowEffect* glow = state.glow.get();
  const float glowIntensity = glow ? glow->innerGlowIntensity : 0.0f;
  if (glow) glow->innerGlowIntensity = 0;
  Material* warp = state.warpPlaneRenderer ? state.warpPlaneRenderer->sharedMaterial().get() : nullptr;
  const char* floats[] = {"_InversionAmount", "_PsychedelicAmount", "_MirrorDim"};
  float keptFloats[3] = {};
  Color keptBlack, keptWhite;
  if (warp) {
    for (int i = 0; i < 3; ++i) keptFloats[i] = warp->getFloat(floats[i]);
    keptBlack = warp->getColor("_BlackColor");
    keptWhite = warp->getColor("_WhiteColor");
    warp->setFloat("_InversionAmount", 0);
    warp->setFloat("_PsychedelicAmount", 0);
    warp->setFloat("_MirrorDim", 1);
    warp->setColor("_BlackColor", Color{0, 0, 0, 1});
    warp->setColor("_WhiteColor", Color{1, 1, 1, 1});
  }

  renderFrame(engine);
  Image mask;
  std::string error;
  if (!Graphics::readScreen(mask, &error)) std::fprintf(stderr, "run_contrast: %s\n", error.c_str());

  if (warp) {
    for (int i = 0; i < 3; ++i) warp->setFloat(floats[i], keptFloats[i]);
    warp->setColor("_BlackColor", keptBlack);
    warp->setColor("_WhiteColor", keptWhite);
  }
  if (glow) glow->innerGlowIntensity = glowIntensity;
  if (cam) cam->backgroundColor = background;
  for (Canvas* c : canvases) c->setEnabled(true);
  for (const Saved& s : saved) {
    s.renderer->setSharedMaterial(s.material);
    if (s.shapeColor) static_cast<ShapeRenderer*>(s.renderer)->color = *s.shapeColor;
  }
  return mask;
}

struct Sample {
  double wall = 0, marker = 0;  // 0: too few pixels to tell
  std::size_t wallPixels = 0, markerPixels = 0, groundPixels = 0;
};

Sample measure(const Image& picture, const Image& mask) {
  Sample s;
  const int w = mask.width, h = mask.height;
  std::vector<Kind> kinds(mask.pixels.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = classify(mask.pixels[i]);
  auto luminances = [&](const std::vector<std::size_t>& at) {
    std::vector<double> l;
    l.reserve(at.size());
    for (std::size_t i : at) l.push_back(relativeLuminance(picture.pixels[i]));
    return l;
  };
  const auto walls = core(kinds, w, h, Kind::Wall, 1), markers = core(kinds, w, h, Kind::Marker, 1),
             ground = core(kinds, w, h, Kind::Ground, 3);
  s.wallPixels = walls.size();
  s.markerPixels = markers.size();
  s.groundPixels = ground.size();
  if (ground.size() < 100) return s;
  const double g = median(luminances(ground));
  if (walls.size() >= 20) s.wall = contrast(median(luminances(walls)), g);
  if (markers.size() >= 10) s.marker = contrast(median(luminances(markers)), g);
  return s;
}

void press(Engine& engine, Key k) {
  engine.input().queue({InputEvent::Type::KeyDown, k, {}, 0});
  engine.step(kDt);
  engine.input().queue({InputEvent::Type::KeyUp, k, {}, 0});
  engine.step(kDt);
}

void typeAutoPilot(Engine& engine) {
  auto* player = engine.scene().findFirst<game::PlayerController>();
  if (!player) return;
  for (Key k : player->easterEggSequence) press(engine, k);
}

void growIn(Engine& engine) {
  for (int i = 0; i < 40; ++i) engine.step(kDt);
}

// Ends the auto-pilot run (Escape), lets the next marker grow in and starts it with Space, never
// turning: the run ends on the first wall. Returns the frames from the start to the failure, or
// nothing when the marker is still running after a minute.
std::optional<int> runIntoWall(Engine& engine, const game::GameStateManager& state) {
  press(engine, Key::Escape);
  growIn(engine);
  press(engine, Key::Space);
  for (int frames = 2; frames < 3600; ++frames) {
    if (!state.isPlaying) return frames;
    engine.step(kDt);
  }
  return std::nullopt;
}

bool savePicture(const std::string& path, const Image& picture) {
  std::string error;
  if (writePng(path, picture, &error)) return true;
  std::fprintf(stderr, "run_contrast: %s\n", error.c_str());  // the error names the file
  return false;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) {
      std::fprintf(stderr, "run_contrast: %s needs a value\n", a.c_str());
      return false;
    }
    ++i;
    if (a == "--scene") o.scene = v;
    else if (a == "--seconds") o.seconds = std::strtof(v, nullptr);
    else if (a == "--every") o.every = std::strtof(v, nullptr);
    else if (a == "--save") o.saveDir = v;
    else if (a == "--pictures") o.picturesDir = v;
    else if (a == "--failure") {
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (*v == '\0' || *end != '\0' || n < 0 || n > 600) {
        std::fprintf(stderr, "run_contrast: --failure wants a frame count from 0 to 600, not '%s'\n", v);
        return false;
      }
      o.failureFrames = static_cast<int>(n);
    } else if (a == "--assets") o.assets = v;
    else if (a == "--size") {
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64 || o.width > 4096 ||
          o.height > 4096) {
        std::fprintf(stderr, "run_contrast: --size wants WxH between 64 and 4096, not '%s'\n", v);
        return false;
      }
    } else {
      std::fprintf(stderr, "run_contrast: unknown option %s\n", a.c_str());
      return false;
    }
  }
  if (!(o.seconds > 0 && o.seconds <= 600 && o.every >= kDt && o.every <= o.seconds)) {
    std::fprintf(stderr, "run_contrast: --seconds wants 0..600 and --every a step within it\n");
    return false;
  }
  if (o.failureFrames >= 0 && o.picturesDir.empty()) {
    std::fprintf(stderr, "run_contrast: --failure goes with --pictures\n");
    return false;
  }
  return true;
}

}  // namespace

namespace pl {
void registerPhysics2DComponents();
}

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a line per picture as it comes
  registerCoreComponents();
  registerRenderComponents();
  registerPhysics2DComponents();
  registerUiComponents();
  registerAnimComponents();
  registerAudioComponents();
  game::registerGameComponents();
  Engine engine(EngineConfig{options.assets, std::nullopt});
  std::string why;
  auto gl = HeadlessGLContext::create(options.width, options.height, &why);  // for the engine, gone before it
  if (!gl) {
    std::fprintf(stderr, "run_contrast: no GL context (%s)\n", why.c_str());
    return 2;
  }
  engine.app().screenWidth = options.width;
  engine.app().screenHeight = options.height;
  installRenderer(engine);
  installUi();
  try {
    engine.loadBuildList();
    engine.loadSceneNow(options.scene);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_contrast: %s\n", e.what());
    return 2;
  }
  auto* state = engine.scene().findFirst<game::GameStateManager>();
  if (!state) {
    std::fprintf(stderr, "run_contrast: %s has no GameStateManager\n", options.scene.c_str());
    return 2;
  }
  growIn(engine);
  const std::string picturePrefix = options.picturesDir + "/" + options.scene;
  Image picture;
  if (!options.picturesDir.empty()) {
    if (!Graphics::readScreen(picture, &why)) {
      std::fprintf(stderr, "run_contrast: %s\n", why.c_str());
      return 2;
    }
    if (!savePicture(picturePrefix + "-idle.png", picture)) return 2;
  }
  typeAutoPilot(engine);

  std::printf("%s at %dx%d, auto-pilot, a picture every %.1f s for %.0f s\n", options.scene.c_str(), options.width,
              options.height, options.every, options.seconds);
  std::printf("%8s %9s %9s %9s %8s %8s %8s\n", "run s", "invert", "walls", "marker", "wall px", "mark px", "ground px");
  std::vector<double> walls, markers;
  float run = 0, next = options.every;
  int restarts = 0;
  while (run < options.seconds) {
    engine.step(kDt);
    run += kDt;
    if (!state->isPlaying) {
      // A crash of the auto-pilot ends its run; the next marker is started the same way.
      ++restarts;
      growIn(engine);
      typeAutoPilot(engine);
      continue;
    }
    if (run + kDt * 0.5f < next) continue;
    next += options.every;
    if (!Graphics::readScreen(picture, &why)) {
      std::fprintf(stderr, "run_contrast: %s\n", why.c_str());
      return 2;
    }
    const Image mask = renderMask(engine, *state);
    if (!options.saveDir.empty()) {
      char name[64];
      std::snprintf(name, sizeof name, "/%s_%05.1f", options.scene.c_str(), static_cast<double>(run));
      if (!savePicture(options.saveDir + name + ".png", picture) ||
          !savePicture(options.saveDir + name + "_mask.png", mask))
        return 2;
    }
    const Sample s = measure(picture, mask);
    const Material* warp = state->warpPlaneRenderer ? state->warpPlaneRenderer->sharedMaterial().get() : nullptr;
    auto figure = [](double c) {
      char b[16];
      if (c > 0) std::snprintf(b, sizeof b, "%.2f", c);
      else std::snprintf(b, sizeof b, "-");
      return std::string(b);
    };
    std::printf("%8.1f %9.2f %9s %9s %8zu %8zu %8zu\n", static_cast<double>(run),
                warp ? static_cast<double>(warp->getFloat("_InversionAmount")) : 0.0, figure(s.wall).c_str(),
                figure(s.marker).c_str(), s.wallPixels, s.markerPixels, s.groundPixels);
    if (s.wall > 0) walls.push_back(s.wall);
    if (s.marker > 0) markers.push_back(s.marker);
  }
  if (!options.picturesDir.empty() && !picture.pixels.empty() && !savePicture(picturePrefix + "-run.png", picture))
    return 2;
  if (options.failureFrames >= 0) {
    const std::optional<int> frames = runIntoWall(engine, *state);
    if (!frames) {
      std::fprintf(stderr, "run_contrast: a run that never turns did not end on a wall within a minute\n");
      return 2;
    }
    for (int i = 0; i < options.failureFrames; ++i) engine.step(kDt);
    if (!Graphics::readScreen(picture, &why)) {
      std::fprintf(stderr, "run_contrast: %s\n", why.c_str());
      return 2;
    }
    if (!savePicture(picturePrefix + "-failure.png", picture)) return 2;
    std::printf("a run that never turns hit a wall after %d frames; the failure picture is %d frames later\n", *frames,
                options.failureFrames);
  }
  auto minOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  std::printf(
      "%s: walls min %.2f median %.2f (%zu pictures); marker min %.2f median %.2f (%zu pictures); "
      "auto-pilot restarts %d\n",
      options.scene.c_str(), minOf(walls), median(walls), walls.size(), minOf(markers), median(markers), markers.size(),
      restarts);
  const bool ok = !walls.empty() && minOf(walls) >= kGoal && (markers.empty() || minOf(markers) >= kGoal);
  return ok ? 0 : 1;
}
