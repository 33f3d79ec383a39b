/*
 * Draws bloom as a chain of blits over one source image. GlowEffect copies its settings into its
 * GlowPass on every call, then the pass puts the bright parts in a_, blurs them to and fro between
 * a_ and b_, and combines a_ with the untouched source into dst. The materials and both targets
 * stay in the pass between calls.
 */
#include "engine/render/Glow.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"

namespace pl {

// All or nothing: no material is made until the three shaders are found, so after a failed lookup
// the next call tries again.
bool GlowPass::ensureMaterials() {
  if (bright_ && blur_ && combine_) return true;
  auto b = Shader::find("GlowBright"), u = Shader::find("GlowBlur"), c = Shader::find("GlowCombine");
  if (!b || !u || !c) return false;
  bright_ = std::make_shared<Material>(b);
  blur_ = std::make_shared<Material>(u);
  combine_ = std::make_shared<Material>(c);
  return true;
}

void GlowPass::render(Texture& src, RenderTexture* dst) {
  if (!Graphics::hasGL()) return;
  // dst must still be filled when there is no glow to add, hence the plain copy.
  if (innerGlowIntensity <= 0.0f || !ensureMaterials()) {
    Graphics::blit(src, dst);
    return;
  }
  // A source 3 pixels wide would give 3 / 4 = 0, so each side is held at 1 or more.
  const int w = std::max(src.width() / 4, 1), h = std::max(src.height() / 4, 1);
  for (auto* rt : {&a_, &b_}) {
    if (!*rt) {
      *rt = std::make_shared<RenderTexture>(w, h, false);
      (*rt)->setWrapMode(WrapMode::Clamp);
    }
    (*rt)->setSize(w, h);
  }
  bright_->setFloat("_Threshold", threshold);
  Graphics::blit(src, a_.get(), bright_.get());
  // Each round goes across into b_ and down back into a_, so the result is in a_ even after zero
  // rounds. The step is one texel of the small target: a source 1280 wide gives w = 320 and a step
  // of 1/320.
  for (int i = 0; i < blurIterations; ++i) {
    blur_->setVector("_Direction", Vec4(1.0f / static_cast<float>(w), 0, 0, 0));
    Graphics::blit(*a_, b_.get(), blur_.get());
    blur_->setVector("_Direction", Vec4(0, 1.0f / static_cast<float>(h), 0, 0));
    Graphics::blit(*b_, a_.get(), blur_.get());
  }
  combine_->setTexture("_GlowTex", a_);
  combine_->setFloat("_Intensity", innerGlowIntensity);
  Graphics::blit(src, dst, combine_.get());
}

}  // namespace pl

namespace pl {

void GlowEffect::describe(Describe<GlowEffect>& d) {
  d.doc("Bloom image effect: bright parts blurred at a quarter size and added back");
  d.field("innerGlowIntensity", &GlowEffect::innerGlowIntensity)
      .doc("Scales the added glow (0 leaves the image unchanged)");
  d.field("threshold", &GlowEffect::threshold)
      .doc("Brightness (largest channel) from which light starts to glow")
      .unit("0-1");
  d.field("blurIterations", &GlowEffect::blurIterations)
      .between(0, 16)
      .doc("Blur passes over the bright image; more spreads the glow further");
}

void GlowEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
  pass_.innerGlowIntensity = innerGlowIntensity;
  pass_.threshold = threshold;
  pass_.blurIterations = blurIterations;
  pass_.render(source, &destination);
}

void GlowEffect::check(SceneCheck& check) const {
  check.needOnObject<Camera>(*this, "Camera", "an image effect runs only after its camera renders");
}

}  // namespace pl
