#include "engine/render/CameraShake.h"

// Required for: smooth 3D noise that gives the jitter its roughness.
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <algorithm>

namespace pl {

ShakeInstance::ShakeInstance(float magnitude, float roughness, float fadeInTime, float fadeOutTime, unsigned seed)
    : magnitude_(magnitude),
      roughness_(roughness),
      fadeIn_(fadeInTime),
      fadeOut_(fadeOutTime),
      tick_(static_cast<float>(seed % 1000u) * 7.31f) {
  if (fadeIn_ <= 0.0f) fade_ = 1.0f;
}

Vec3 ShakeInstance::update(float dt) {
  // Fade in to 1, then out to 0 at once: a shake that is started once and ends by itself.
  if (!fadingOut_) {
    fade_ = fadeIn_ > 0.0f ? fade_ + dt / fadeIn_ : 1.0f;
    if (fade_ >= 1.0f) {
      fade_ = 1.0f;
      fadingOut_ = true;
    }
  } else {
    fade_ = fadeOut_ > 0.0f ? fade_ - dt / fadeOut_ : 0.0f;
    fade_ = std::max(fade_, 0.0f);
  }
  // Perlin noise sampled along a line whose speed is the roughness: rougher shakes change faster.
  const Vec3 n(stb_perlin_noise3(tick_, 0.0f, 0.0f, 0, 0, 0), stb_perlin_noise3(0.0f, tick_, 0.0f, 0, 0, 0),
               stb_perlin_noise3(0.0f, 0.0f, tick_, 0, 0, 0));
  tick_ += dt * roughness_ * fade_;
  return n * magnitude_ * fade_ * 2.0f;  // perlin values stay well inside -0.5..0.5
}

void CameraShaker::describe(Describe<CameraShaker>& d) {
  d.doc("Shakes the cameras on its object or below it while they draw (the transform itself never changes)");
  d.field("defaultPosInfluence", &CameraShaker::defaultPosInfluence)
      .doc("How far a shake of magnitude 1 moves the camera along x, y, z")
      .unit("world units");
  d.field("defaultRotInfluence", &CameraShaker::defaultRotInfluence)
      .doc("How far a shake of magnitude 1 turns the camera about x, y, z")
      .unit("degrees");
}

void CameraShaker::shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
  ShakeInstance s(magnitude, roughness, fadeInTime, fadeOutTime, seed_++);
  s.positionInfluence = defaultPosInfluence;
  s.rotationInfluence = defaultRotInfluence;
  shakes_.push_back(s);
}

void CameraShaker::update() {
  posOffset_ = Vec3(0.0f);
  rotOffset_ = Vec3(0.0f);
  for (ShakeInstance& s : shakes_) {
    const Vec3 j = s.update(dt());
    posOffset_ += j * s.positionInfluence;
    rotOffset_ += j * s.rotationInfluence;
  }
  shakes_.erase(std::remove_if(shakes_.begin(), shakes_.end(), [](const ShakeInstance& s) { return s.finished(); }),
                shakes_.end());
}

}  // namespace pl
