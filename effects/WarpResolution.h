#pragma once
// The warp view's adaptive resolution as a small state machine, kept apart from the component so
// every transition can be checked on its own. The state is (superSample, sampleFactor): the view
// image's side is the longer screen side times sampleFactor (super-sampling) or divided by it
// (sub-sampling). From highest to lowest resolution with the default limits:
//   super 2; super 1 = sub 1 (native); sub 2; sub 3; sub 4.
// Crossing between super 1 and sub 1 only switches the mode (factor 2, no rebuild): the image keeps
// its size until the next factor or screen-size change.
#include "engine/core/Math.h"

namespace game {

struct WarpResolution {
  bool superSample = true;
  int sampleFactor = 1;
};

// One step up (raise) or down; true when the view image must be rebuilt.
bool raiseResolution(WarpResolution& r, int maxSuperSample);
bool lowerResolution(WarpResolution& r, int maxSubSample);

// Side of the square view image for a screen of width x height pixels.
int viewImageSide(int width, int height, const WarpResolution& r);

// How the warp plane and camera fit a width x height screen: the plane's local scale and the warp
// camera's orthographic half-height. The shorter screen side spans 1 world unit.
struct WarpFit {
  pl::Vec3 planeScale{6.0f};
  float orthographicSize = 0.5f;
};
WarpFit fitWarpPlane(int width, int height);

}  // namespace game
