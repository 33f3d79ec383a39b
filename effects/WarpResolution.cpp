#include "effects/WarpResolution.h"

#include <algorithm>

namespace game {

bool raiseResolution(WarpResolution& r, int maxSuperSample) {
  if (r.superSample) {
    r.sampleFactor += 1;
    if (r.sampleFactor > maxSuperSample) {
      r.sampleFactor = maxSuperSample;
      return false;
    }
    return true;
  }
  r.sampleFactor -= 1;
  if (r.sampleFactor >= 1) return true;
  r.sampleFactor = 2;
  r.superSample = true;
  return false;
}

bool lowerResolution(WarpResolution& r, int maxSubSample) {
  if (r.superSample) {
    r.sampleFactor -= 1;
    if (r.sampleFactor >= 1) return true;
    r.sampleFactor = 2;
    r.superSample = false;
    return false;
  }
  r.sampleFactor += 1;
  if (r.sampleFactor > maxSubSample) {
    r.sampleFactor = maxSubSample;
    return false;
  }
  return true;
}

int viewImageSide(int width, int height, const WarpResolution& r) {
  const int longer = std::max(width, height);
  // A factor below 1 only comes from hand-set limits; it must not divide by zero.
  const int factor = std::max(r.sampleFactor, 1);
  return r.superSample ? longer * factor : longer / factor;
}

WarpFit fitWarpPlane(int width, int height) {
  WarpFit f;
  // A minimised window reports a zero side: fit it as a square rather than divide by zero.
  if (width <= 0 || height <= 0 || width == height) return f;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (width > height) {
    const float s = w / h + 5.0f;
    f.planeScale = pl::Vec3(s, s, 0.0f);
  } else {
    const float s = h / w + 5.0f;
    f.planeScale = pl::Vec3(s, s, 0.0f);
    f.orthographicSize = h / w * 0.5f;
  }
  return f;
}

}  // namespace game
