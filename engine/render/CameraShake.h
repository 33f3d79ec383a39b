#pragma once
// Camera shake: one shake at a time per call, each with a magnitude, a roughness (how fast the
// jitter changes), a fade-in and a fade-out time. Shakes add up; each fades in, then straight out,
// and is dropped once faded. Cameras on the shaker's object or below it add the offset to their
// pose while they draw; the transform itself is never changed.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace pl {

class ShakeInstance {
 public:
  ShakeInstance(float magnitude, float roughness, float fadeInTime, float fadeOutTime, unsigned seed);

  // Advances by dt seconds and returns the unit-scale jitter times magnitude and fade (each
  // component in about -magnitude..magnitude).
  Vec3 update(float dt);
  float fade() const { return fade_; }
  bool finished() const { return fadingOut_ && fade_ <= 0.0f; }

  Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
  Vec3 rotationInfluence{1.0f, 1.0f, 1.0f};

 private:
  float magnitude_, roughness_, fadeIn_, fadeOut_;
  float fade_ = 0.0f;
  bool fadingOut_ = false;
  float tick_;
};

class CameraShaker : public Component {
  PL_COMPONENT(CameraShaker)
 public:
  static void describe(Describe<CameraShaker>& d);

  Vec3 defaultPosInfluence{0.15f, 0.15f, 0.15f};
  Vec3 defaultRotInfluence{1.0f, 1.0f, 1.0f};

  void shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
  std::size_t activeShakes() const { return shakes_.size(); }

  // This frame's offsets in the camera's local frame (rotation in degrees about x, y, z).
  Vec3 positionOffset() const { return posOffset_; }
  Vec3 rotationOffset() const { return rotOffset_; }

 protected:
  void update() override;

 private:
  std::vector<ShakeInstance> shakes_;
  Vec3 posOffset_{0.0f}, rotOffset_{0.0f};
  unsigned seed_ = 1;
};

}  // namespace pl
