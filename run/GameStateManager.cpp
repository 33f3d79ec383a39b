/*
 * Drives a level through its cycle of waiting, running and failing. create() sets the calm tiling
 * and spawns the first player; that player's GameStarted message switches the visuals on, and its
 * failure arrives in two steps, a direct call of Failed() and then the PlayerFailed message.
 * isPlaying separates the two phases: while it is false, update() calls Relax(), which eases the
 * camera, glow and warp plane back. The scene references are optional, and an unset one skips its
 * part.
 */
#include "run/GameStateManager.h"

#include <algorithm>

#include "effects/WarpPlaneMaterialPropertySetter.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Glow.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "run/PlayerController.h"
#include "ui/UIShowHide.h"

namespace game {

namespace {
constexpr const char* kMainTex = "_MainTex";
constexpr int kWarpDeformations = 7;  // deformation targets 0 to 6 of the warp plane
}  // namespace

void GameStateManager::describe(pl::Describe<GameStateManager>& d) {
  d.doc(
      "The level's game state: spawns the player, switches the run's visuals on at a start and off at a failure, relaxes camera, glow and warp between runs");
  d.field("playableDirector", &GameStateManager::playableDirector)
      .doc("The run's timeline player: played at a start, stopped at a failure");
  d.field("playerTemplate", &GameStateManager::playerTemplate)
      .doc("Player template copied at the spawn point at scene start and after each failure");
  d.field("playerSpawnPoint", &GameStateManager::playerSpawnPoint)
      .doc("Object whose position and rotation a new player gets");
  d.field("camShaker", &GameStateManager::camShaker).doc("Shaker shaken once at each failure");
  d.field("shakeMagnitude", &GameStateManager::shakeMagnitude)
      .doc("Magnitude of the failure shake (multiplies the shaker's influences)");
  d.field("shakeRoughness", &GameStateManager::shakeRoughness).doc("How fast the failure shake's jitter changes");
  d.field("shakeFadeInTime", &GameStateManager::shakeFadeInTime).doc("Fade-in of the failure shake").unit("s");
  d.field("shakeFadeOutTime", &GameStateManager::shakeFadeOutTime).doc("Fade-out of the failure shake").unit("s");
  d.field("cam", &GameStateManager::cam)
      .doc("Camera eased back between runs to cameraStartOrthoSize, no rotation, the origin");
  d.field("cameraStartOrthoSize", &GameStateManager::cameraStartOrthoSize)
      .doc("The camera's calm orthographic size between runs")
      .unit("world units");
  d.field("glow", &GameStateManager::glow).doc("Glow whose intensity falls to 0 between runs");
  d.field("warpPlaneRenderer", &GameStateManager::warpPlaneRenderer)
      .doc("Warp plane whose material and blend shapes relax between runs");
  d.field("warpPlaneMaterialSetter", &GameStateManager::warpPlaneMaterialSetter).doc("Enabled during a run only");
  d.field("chooseLevelButtons", &GameStateManager::chooseLevelButtons)
      .doc("Level buttons panel: hidden at a start, shown after a failure");
  d.field("isPlaying", &GameStateManager::isPlaying).internal().doc("A run is under way");
  d.op("Failed", &GameStateManager::Failed)
      .doc("Spawns the next player, shakes the camera and shows the level buttons (called by the failing player)");
  d.op("GameStarted", &GameStateManager::GameStarted)
      .doc("Enables the warp setter, plays the run's timeline, hides the level buttons")
      .message(kStartedSender);
  d.op("PlayerFailed", &GameStateManager::PlayerFailed)
      .doc("Disables the warp setter and stops the run's timeline")
      .message(kFailedSender);
}

// For a plane scaled 10 by 8 the mean is 9 and S is 15, so the offset is -7. The image's centre
// stays put: 0.5 × 15 - 7 = 0.5.
float GameStateManager::CalmTiling(const pl::Vec3& warpPlaneScale) {
  return (warpPlaneScale.x + warpPlaneScale.y) * 0.5f + 6.0f;
}

pl::Material* GameStateManager::WarpMaterial() const {
  // Looked up each time: the warp view swaps in a private copy of the material at its creation.
  if (!warpPlaneRenderer) return nullptr;
  return warpPlaneRenderer->sharedMaterial().get();
}

void GameStateManager::create() {
  // Outside a run Relax() writes the warp material, so the setter stays off until GameStarted().
  if (warpPlaneMaterialSetter) warpPlaneMaterialSetter->setEnabled(false);
  if (pl::Material* m = WarpMaterial()) {
    // A material implies a renderer, as WarpMaterial() returns null without one, so the renderer
    // needs no test of its own.
    const float s = CalmTiling(warpPlaneRenderer->object().localScale());
    m->setTextureScale(kMainTex, {s, s});
    m->setTextureOffset(kMainTex, {(1.0f - s) * 0.5f, (1.0f - s) * 0.5f});
  }
  SpawnPlayer();
}

void GameStateManager::SpawnPlayer() {
  if (!playerTemplate || !playerSpawnPoint) return;
  scene().instantiate(*playerTemplate, playerSpawnPoint->position(), playerSpawnPoint->rotation());
}

void GameStateManager::GameStarted() {
  if (warpPlaneMaterialSetter) warpPlaneMaterialSetter->setEnabled(true);
  if (playableDirector) playableDirector->Play();
  isPlaying = true;
  if (chooseLevelButtons) chooseLevelButtons->Hide();
}

// The failing player calls this while it still exists, so the scene can briefly hold both it and
// its successor. isPlaying is still true here and the timeline has not been stopped;
// PlayerFailed() does both afterwards.
void GameStateManager::Failed() {
  SpawnPlayer();
  if (camShaker) camShaker->shakeOnce(shakeMagnitude, shakeRoughness, shakeFadeInTime, shakeFadeOutTime);
  if (chooseLevelButtons) chooseLevelButtons->Show();
}

void GameStateManager::PlayerFailed() {
  if (warpPlaneMaterialSetter) warpPlaneMaterialSetter->setEnabled(false);
  if (playableDirector) playableDirector->Stop();
  isPlaying = false;
}

// Runs on each update between runs and moves each value part of the way, so a new run may start
// before all of them are calm. The glow and the shader amounts fall by 1 a second, while the
// camera, the colours and the tiling are interpolated from their current values.
void GameStateManager::Relax(float dt) {
  // slerp would swing past the target with a factor above 1, so a frame longer than a second is
  // cut to exactly 1, which lands on no rotation.
  const float k = std::min(dt, 1.0f);
  if (cam) {
    // BeatPump adds to this same size during a run, and this takes the sum back out.
    cam->orthographicSize = pl::lerpByDt(cam->orthographicSize, cameraStartOrthoSize, dt);
    pl::Object& camObject = cam->object();
    camObject.setRotation(glm::slerp(camObject.rotation(), pl::identityQuat(), k));
    camObject.setPosition(pl::lerpByDt(camObject.position(), pl::Vec3(0.0f), dt));
  }
  if (glow) glow->innerGlowIntensity = pl::moveTowards(glow->innerGlowIntensity, 0.0f, dt);
  if (pl::Material* m = WarpMaterial()) {
    for (const char* name : {"_NoiseAmount", "_InversionAmount", "_PsychedelicAmount"})
      m->setFloat(name, pl::moveTowards(m->getFloat(name), 0.0f, dt));
    m->setColor("_BlackColor", pl::lerpByDt(m->getColor("_BlackColor"), pl::Color{0, 0, 0, 1}, dt));
    m->setColor("_WhiteColor", pl::lerpByDt(m->getColor("_WhiteColor"), pl::Color{1, 1, 1, 1}, dt));
    // The plane's scale is read again each time, so the target follows a plane that has been
    // resized.
    const float s = CalmTiling(warpPlaneRenderer->object().localScale());
    m->setTextureScale(kMainTex, pl::lerpByDt(m->getTextureScale(kMainTex), pl::Vec2(s, s), dt));
    const float o = (1.0f - s) * 0.5f;
    m->setTextureOffset(kMainTex, pl::lerpByDt(m->getTextureOffset(kMainTex), pl::Vec2(o, o), dt));
  }
  // Blend shape weights step a hundred times faster than the shader amounts: a weight of 100 needs
  // one second, like an amount of 1.
  if (warpPlaneRenderer)
    for (int i = 0; i < kWarpDeformations; ++i)
      warpPlaneRenderer->setBlendShapeWeight(
          i, pl::moveTowards(warpPlaneRenderer->getBlendShapeWeight(i), 0.0f, 100.0f * dt));
}

void GameStateManager::update() {
  // While a run is under way BeatPump changes the camera's size, and relaxing then would pull
  // against it.
  if (!isPlaying) Relax(dt());
  pl::Engine& e = engine();
  if (e.app().isMobile && e.input().keyDown(pl::Key::Escape)) e.app().quit();
}

void GameStateManager::check(pl::SceneCheck& check) const {
  if (playerTemplate && !playerTemplate->getComponent<PlayerController>())
    check.report(*this, "playerTemplate", "the template it spawns has no PlayerController: no run can start");
  // The tap hint belongs to a whole scene, so the search below is done only when a scene is
  // checked.
  if (!check.isScene()) return;
  bool hint = false;
  // One tagged object with a sprite in its hierarchy is enough; PlayerController looks up the same
  // tag when it is created.
  for (const pl::Object* o : check.objects())
    if (o->tag() == "TutorialInstructions" && o->getComponentInChildren<pl::SpriteRenderer>(true)) hint = true;
  if (!hint)
    check.report(*this, "",
                 "the scene has no object tagged \"TutorialInstructions\" with a SpriteRenderer: the tap hint never "
                 "shows");
}

}  // namespace game
