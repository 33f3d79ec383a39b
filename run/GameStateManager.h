#pragma once
// The level's game state: spawns the player from its template at the spawn point (at scene start
// and at every failure), switches the run's visuals on at the start of a run and off at a failure,
// and between runs relaxes the camera, the glow and the warp material to their calm values. On a
// phone, the Back button (Escape) quits.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "run/RunEvents.h"

namespace pl {
class Camera;
class CameraShaker;
class GlowEffect;
class Material;
class SkinnedMeshRenderer;
class TimelinePlayer;
}  // namespace pl

namespace game {

class UIShowHide;
class WarpPlaneMaterialPropertySetter;

class GameStateManager : public pl::Component, public IStartGameResponder, public IFailureResponder {
  PL_COMPONENT(GameStateManager)

 public:
  pl::Ref<pl::TimelinePlayer> playableDirector;  // the run's timeline, which animates the screen
  pl::Ref<pl::Object> playerTemplate;
  pl::Ref<pl::Object> playerSpawnPoint;
  pl::Ref<pl::CameraShaker> camShaker;
  float shakeMagnitude = 0.0f;
  float shakeRoughness = 0.0f;
  float shakeFadeInTime = 0.0f;
  float shakeFadeOutTime = 0.0f;
  pl::Ref<pl::Camera> cam;
  float cameraStartOrthoSize = 10.0f;
  pl::Ref<pl::GlowEffect> glow;
  pl::Ref<pl::SkinnedMeshRenderer> warpPlaneRenderer;
  pl::Ref<WarpPlaneMaterialPropertySetter> warpPlaneMaterialSetter;
  pl::Ref<UIShowHide> chooseLevelButtons;
  bool isPlaying = false;

  static void describe(pl::Describe<GameStateManager>& d);

  // Called by the failing player before it raises PlayerFailed.
  void Failed();
  void GameStarted() override;
  void PlayerFailed() override;

  // The calm zoom of the view image: S = mean of the warp plane's x and y scale + 6, tiling
  // (S, S) and offset ((1 - S) / 2, (1 - S) / 2), which zooms about the image's centre.
  static float CalmTiling(const pl::Vec3& warpPlaneScale);

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void update() override;

 private:
  void SpawnPlayer();
  void Relax(float dt);
  pl::Material* WarpMaterial() const;
};

}  // namespace game
