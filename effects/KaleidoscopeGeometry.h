#pragma once
// The kaleidoscope patterns as plain triangles, computed on the CPU and drawable by either
// kaleidoscope component (or checked by tests without a GL context).
//
// Frame: (0, 0) is the bottom-left and (1, 1) the top-right corner of the target; texture
// coordinates use the same frame on the source. With a = target height / width, the direction
// phi (degrees, clockwise from up) is d(phi) = (a * sin phi, cos phi): one unit of radius is one
// target height both across and up, so shapes stay undistorted on a target of the screen's shape.
#include <vector>

#include "engine/core/Math.h"

namespace game {

// The numbers match the components' EffectType members (Circle 0, Triangle60Tiling 1, Triangle90Tiling 2).
enum class KaleidoscopePattern { Circle = 0, Triangle60Tiling = 1, Triangle90Tiling = 2 };

struct KaleidoscopeParams {
  int effectType = 0;  // a KaleidoscopePattern value; anything else draws nothing
  int number = 6;      // Circle: wedges (at least 4, even); tilings: rings (at least 1)
  pl::Vec2 center{0.5f, 0.5f};
  float radius = 0.5f;  // in target heights
  float angle = 0.0f;   // degrees
  float scale = 1.0f;   // source offsets are screen offsets divided by it
  float aspect = 1.0f;  // target height / width
};

struct KaleidoscopeVertex {
  pl::Vec2 uv;
  pl::Vec3 position;  // z is always 0
};

// Appends the triangles (three vertices each, in draw order) of the selected pattern to out.
void buildKaleidoscope(const KaleidoscopeParams& p, std::vector<KaleidoscopeVertex>& out);

// Triangles the pattern draws: N wedges, 6 R^2 or 8 R^2; 0 for an unknown type.
int kaleidoscopeTriangleCount(int effectType, int number);

}  // namespace game
