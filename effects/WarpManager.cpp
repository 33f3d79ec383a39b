/*
 * Keeps a two-stage view running, in which one camera draws into an image and a second one films
 * the plane that shows it. create makes the links that need setting up once, then Setup fits the
 * plane and the warp camera to the screen and replaces the image. update calls Setup again after a
 * resolution step or a change of screen size. superSample and sampleFactor carry the chosen
 * resolution between those calls.
 */
#include "effects/WarpManager.h"

#include <algorithm>
#include <string>

#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Camera.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"

namespace game {

void WarpManager::describe(pl::Describe<WarpManager>& d) {
  d.doc(
      "The warp view: the main camera renders into a square view image that the warp plane shows, filmed by this object's camera; adapts the image's resolution to the frame rate");
  d.field("mainCamera", &WarpManager::mainCamera).doc("Camera that renders the world into the view image");
  d.field("warpPlaneRenderer", &WarpManager::warpPlaneRenderer)
      .doc("Renderer of the warp plane, given a private copy of its material");
  d.field("warpPlane", &WarpManager::warpPlane).doc("The warp plane's object, scaled to the screen");
  d.field("maxSuperSample", &WarpManager::maxSuperSample)
      .between(1, 4)
      .doc("Largest factor the view image's side may be the longer screen side times");
  d.field("maxSubSample", &WarpManager::maxSubSample)
      .between(1, 16)
      .doc("Largest factor the view image's side may be the longer screen side divided by");
  d.field("reduceResolutionFps", &WarpManager::reduceResolutionFps)
      .doc("Average frame rate at or below which the resolution is lowered")
      .unit("frames/s");
  d.field("increasesResolutionFps", &WarpManager::increasesResolutionFps)
      .doc("Average frame rate at or above which the resolution is raised")
      .unit("frames/s");
  d.field("fpsCheckCooldown", &WarpManager::fpsCheckCooldown)
      .doc("Least time between two resolution changes by frame rate")
      .unit("s");
  d.field("fpsSampleQty", &WarpManager::fpsSampleQty).internal().doc("Frames in the running average");
  d.field("curAvgFPS", &WarpManager::curAvgFPS).internal().doc("Running average of the frame rate").unit("frames/s");
  d.field("superSample", &WarpManager::superSample)
      .internal()
      .doc("The view image is larger than the screen (else smaller or equal)");
  d.field("sampleFactor", &WarpManager::sampleFactor)
      .internal()
      .doc("Factor between the longer screen side and the view image's side");
  d.field("warpCamera", &WarpManager::warpCamera).internal().doc("The camera on this object, filming the plane");
  d.field("lastScreenSize", &WarpManager::lastScreenSize).internal().doc("Screen size of the last rebuild").unit("px");
  d.field("lastFPSCheck", &WarpManager::lastFPSCheck).internal().doc("Game clock of the last check").unit("s");
}

void WarpManager::create() {
  // Every later write (the setter's, the rest-state relaxation's) goes to this copy, never to the
  // material asset that other scenes share.
  if (warpPlaneRenderer) {
    warpPlaneRenderer->instanceMaterial();
    // The private copy has to exist first: UpdateMaterial stores the material the renderer has at
    // the moment of the call.
    if (auto* setter = warpPlaneRenderer->object().getComponent<WarpPlaneMaterialPropertySetter>())
      setter->UpdateMaterial();
  }
  // Looked up before Setup, which sets this camera's orthographic size and skips that step while
  // the reference is empty.
  warpCamera = object().getComponent<pl::Camera>();
  if (engine().app().isMobile) {
    if (auto* glow = object().getComponent<pl::GlowEffect>()) {
      // Destruction waits for the end of the frame; disabling keeps it out of this frame's render.
      glow->setEnabled(false);
      scene().destroy(glow);
    }
  }
  Setup();
}

glm::ivec2 WarpManager::ScreenRTSize() const {
  const int side = viewImageSide(pl::Graphics::screenWidth(), pl::Graphics::screenHeight(),
                                 WarpResolution{superSample, sampleFactor});
  return {side, side};
}

// Rebuilds everything that depends on the screen size or the resolution. Missing references are
// skipped one by one, so a partly wired scene still gets its image and its log line.
void WarpManager::Setup() {
  const int w = pl::Graphics::screenWidth(), h = pl::Graphics::screenHeight();
  const WarpFit fit = fitWarpPlane(w, h);
  if (warpPlane) warpPlane->setLocalScale(fit.planeScale);
  if (warpCamera) warpCamera->orthographicSize = fit.orthographicSize;

  // The old image is released before its replacement is made; the plane's material and mainCamera
  // are pointed at the new one further down, so nothing may draw in between.
  if (rt) {
    rt->release();
    rt.reset();
  }
  const glm::ivec2 size = ScreenRTSize();
  engine().log().write("Changing screen resolution to " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                       "...");
  // Each side is at least 1 even if the computed side is 0; the log line above shows the value
  // before this floor.
  rt = std::make_shared<pl::RenderTexture>(std::max(size.x, 1), std::max(size.y, 1), false);
  // The plane's tiling can reach well past 0-1, and there the picture goes on as reflections of
  // itself.
  rt->setWrapMode(pl::WrapMode::Mirror);
  if (warpPlaneRenderer)
    if (auto material = warpPlaneRenderer->sharedMaterial()) material->setMainTexture(rt);
  if (mainCamera) mainCamera->setTargetTexture(rt);

  // Restarts the average, since frame rates measured at the old resolution say nothing about the
  // new one.
  fpsSampleQty = 0;
  curAvgFPS = 0.0f;
  // Remembers the size this build was made for; without it update would see a difference and
  // rebuild every frame.
  lastScreenSize = pl::Vec2(static_cast<float>(w), static_cast<float>(h));
  ++rebuilds_;
}

void WarpManager::update() {
  const float frame = dt();
  // A zero-length frame has no rate; counting it would make the average infinite for good.
  if (frame > 0.0f) {
    fpsSampleQty += 1;
    // Running mean without stored samples, in which all frames since the last Setup weigh the
    // same. With an average of 50 after two frames, a 0.0125 s frame (80 frames/s) gives 50 + (80
    // - 50) / 3 = 60.
    curAvgFPS += (1.0f / frame - curAvgFPS) / static_cast<float>(fpsSampleQty);
  }

  const float t = clock();
  bool rebuild = false;
  if (t - lastFPSCheck >= fpsCheckCooldown) {
    WarpResolution r{superSample, sampleFactor};
    // With the default limits, an average between 45 and 55 changes nothing, which keeps the
    // resolution from flipping back and forth. Raising is tested first, so it wins if the limits
    // overlap.
    if (curAvgFPS >= static_cast<float>(increasesResolutionFps)) rebuild = raiseResolution(r, maxSuperSample);
    else if (curAvgFPS <= static_cast<float>(reduceResolutionFps)) rebuild = lowerResolution(r, maxSubSample);
    superSample = r.superSample;
    sampleFactor = r.sampleFactor;
    // Stored even when nothing changed, so the next check waits a full cooldown either way.
    lastFPSCheck = t;
  }
  // Setup also stores the current screen size, so the comparison below finds no difference and
  // does not rebuild a second time in this frame.
  if (rebuild) Setup();

  const pl::Vec2 screen(static_cast<float>(pl::Graphics::screenWidth()),
                        static_cast<float>(pl::Graphics::screenHeight()));
  // Exact comparison works here because both sides are whole pixel counts converted to float in
  // the same way.
  if (screen != lastScreenSize) Setup();
}

void WarpManager::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Camera>(*this, "Camera", "nothing films the warp plane, so the screen stays black");
}

}  // namespace game
