#pragma once
// The warp plane's mesh: a subdivided square in the xy plane from -0.5 to 0.5 (the warp view
// scales it to the screen), with seven deformation targets blended by weights from 0 to 100:
//   0 bulge    the middle swells outwards (a fish-eye)
//   1 pinch    the middle is drawn inwards
//   2 twist    a swirl about the centre, strongest in the middle
//   3 wave     rows sway sideways along a travelling sine
//   4 ripple   rings run outwards from the centre
//   5 tilt     a keystone: the top comes nearer, the bottom recedes
//   6 shear    the picture leans to the right
//
// Only the middle of the plane is on screen (the plane overhangs the view on every side), so the
// grid is denser there and the deformations are sized to the visible part.
//
// Texture coordinates are linear in position and equal on both axes, so the picture is never
// stretched. Their slope is chosen so that the calm tiling (T = m + 6 over a plane of scale m, offset
// (1 - T) / 2) shows the whole height of the view image across the shorter side of the screen: the
// main camera's orthographic size is then half the height the player sees, as on a plain camera.
// Along the longer side the view image continues in mirrored copies. The slope is exact for screens
// of `calmAspect` (longer side over shorter); from 4:3 to 21:9 the zoom stays within 4% of it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace game {

constexpr int kWarpDeformationCount = 7;

struct WarpPlaneMeshOptions {
  int cells = 48;  // per side
  float calmAspect = 16.0f / 9.0f;
};

std::shared_ptr<pl::Mesh> buildWarpPlaneMesh(const WarpPlaneMeshOptions& options = {});

// The texture-coordinate slope (uv per local unit) for a calm view of the given aspect.
float warpPlaneUvSlope(float calmAspect);

// Gives the skinned-mesh renderer on its object the generated plane when it wakes (so the mesh is in
// place before any creation step looks at the renderer).
class WarpPlaneMesh : public pl::Component {
  PL_COMPONENT(WarpPlaneMesh)
 public:
  static void describe(pl::Describe<WarpPlaneMesh>& d);
  int cells = 48;
  float calmAspect = 16.0f / 9.0f;

  void check(pl::SceneCheck& check) const override;

 protected:
  void wake() override;
};

}  // namespace game
