#pragma once
// A bloom: bright parts of the image are blurred at a quarter of its size and added back, scaled by
// the inner glow intensity (0 leaves the image unchanged). Its intermediate targets are kept and
// only remade when the source size changes.
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace pl {

class GlowPass {
 public:
  float innerGlowIntensity = 1.0f;
  float threshold = 0.5f;  // brightness (largest channel) from which light starts to glow
  int blurIterations = 2;

  // Fills dst (nullptr: the screen) from src. Without GL it does nothing.
  void render(Texture& src, RenderTexture* dst);

 private:
  bool ensureMaterials();
  std::shared_ptr<Material> bright_, blur_, combine_;
  std::shared_ptr<RenderTexture> a_, b_;
};

}  // namespace pl

#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace pl {

// The glow image effect on a camera: its inner glow intensity scales the bloom (0: none).
class GlowEffect : public Component, public ImageEffect {
  PL_COMPONENT(GlowEffect)
 public:
  static void describe(Describe<GlowEffect>& d);
  float innerGlowIntensity = 1.0f;
  float threshold = 0.5f;
  int blurIterations = 2;
  void onRenderImage(RenderTexture& source, RenderTexture& destination) override;
  void check(SceneCheck& check) const override;

 private:
  GlowPass pass_;
};

}  // namespace pl
