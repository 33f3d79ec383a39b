#pragma once
// The warp view. The main camera renders the world into a square off-screen image (the view
// image), which is the main texture of the warp plane's material; this component's own camera
// (the warp camera) films the plane and draws to the screen.
//
// Creation (once, before the first frame): the plane gets a private copy of its material, the
// plane's WarpPlaneMaterialPropertySetter is pointed at that copy, the glow image effect on this
// object is removed on phones and tablets, and the chain is built (Setup).
// Every frame: the running average of the frame rate is updated; at most once per
// fpsCheckCooldown seconds it may raise or lower the view image's resolution (WarpResolution.h);
// a changed screen size rebuilds on the next frame, cooldown or not. At most one rebuild a frame,
// and each one writes "Changing screen resolution to SxS..." to the debug log.
#include <memory>

#include "effects/WarpResolution.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"

namespace game {

class WarpManager : public pl::Component {
  PL_COMPONENT(WarpManager)
 public:
  static void describe(pl::Describe<WarpManager>& d);

  pl::Ref<pl::Camera> mainCamera;
  pl::Ref<pl::SkinnedMeshRenderer> warpPlaneRenderer;
  pl::Ref<pl::Object> warpPlane;
  int maxSuperSample = 2;
  int maxSubSample = 4;
  int reduceResolutionFps = 45;
  int increasesResolutionFps = 55;
  float fpsCheckCooldown = 2.5f;

  int fpsSampleQty = 0;
  float curAvgFPS = 0.0f;
  bool superSample = true;
  int sampleFactor = 1;
  std::shared_ptr<pl::RenderTexture> rt;
  pl::Ref<pl::Camera> warpCamera;
  pl::Vec2 lastScreenSize{0.0f, 0.0f};
  float lastFPSCheck = 0.0f;

  // Rebuilds since creation (tools and tests; the log has a line for each).
  int rebuildCount() const { return rebuilds_; }

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void update() override;

 private:
  void Setup();
  glm::ivec2 ScreenRTSize() const;
  int rebuilds_ = 0;
};

}  // namespace game
