#include "effects/WarpPlaneMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Renderers.h"

namespace game {
namespace {

using pl::Vec2;
using pl::Vec3;

constexpr float kTwoPi = 6.28318530717958647692f;
// Half the visible width of the plane at 16:9 is about 0.13 local units: the deformations are
// shaped on this radius so that they happen on screen, not in the overhang.
constexpr float kViewRadius = 0.15f;
// Grid spacing: local position p(u) = 0.5 (a u + (1 - a) u^3) for u from -1 to 1, which packs
// cells four times denser at the centre than at the edges.
constexpr float kCentreSlope = 0.25f;

float gridCoordinate(float u) { return 0.5f * (kCentreSlope * u + (1.0f - kCentreSlope) * u * u * u); }

using Deformation = Vec2 (*)(Vec2 p);

Vec2 bulge(Vec2 p) {
  const float r = glm::length(p) / kViewRadius;
  return p * (0.5f * std::exp(-r * r));
}
Vec2 pinch(Vec2 p) {
  const float r = glm::length(p) / kViewRadius;
  return -p * (0.45f * std::exp(-r * r));
}
Vec2 twist(Vec2 p) {
  const float r = glm::length(p) / kViewRadius;
  const float a = 1.2f * std::exp(-r * r), c = std::cos(a), s = std::sin(a);
  return Vec2(c * p.x - s * p.y, s * p.x + c * p.y) - p;
}
Vec2 wave(Vec2 p) { return Vec2(0.012f * std::sin(kTwoPi * p.y / 0.1f), 0.0f); }
Vec2 ripple(Vec2 p) {
  const float r = glm::length(p);
  if (r <= 0.0f) return Vec2(0.0f);
  return p / r * (0.008f * std::sin(kTwoPi * r / 0.06f));
}
Vec2 tilt(Vec2 p) { return Vec2(p.x * 0.5f * std::tanh(p.y / kViewRadius), 0.0f); }
Vec2 shear(Vec2 p) { return Vec2(0.5f * p.y, 0.0f); }

struct Target {
  const char* name;
  Deformation deform;
};
constexpr Target kTargets[kWarpDeformationCount] = {{"bulge", bulge}, {"pinch", pinch},   {"twist", twist},
                                                    {"wave", wave},   {"ripple", ripple}, {"tilt", tilt},
                                                    {"shear", shear}};

}  // namespace

float warpPlaneUvSlope(float calmAspect) {
  // The warp camera sees half a world unit above and below the centre of a landscape screen (beside
  // it on a portrait one), which on a plane of scale m = A + 5 is 1 / (2m) local units. With the calm
  // tiling T = A + 11 the texture coordinate there is 0.5 + k T / (2m); making that 1 gives k = m / T.
  const float a = std::max(calmAspect, 1.0f);
  return (a + 5.0f) / (a + 11.0f);
}

std::shared_ptr<pl::Mesh> buildWarpPlaneMesh(const WarpPlaneMeshOptions& options) {
  auto mesh = std::make_shared<pl::Mesh>();
  pl::Mesh& m = *mesh;
  const int n = std::clamp(options.cells, 1, 1024);
  const float k = warpPlaneUvSlope(options.calmAspect);
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      const float px = gridCoordinate(2.0f * static_cast<float>(x) / static_cast<float>(n) - 1.0f);
      const float py = gridCoordinate(2.0f * static_cast<float>(y) / static_cast<float>(n) - 1.0f);
      m.positions.push_back(Vec3(px, py, 0.0f));
      m.uvs.push_back(Vec2(0.5f + k * px, 0.5f + k * py));
      m.normals.push_back(Vec3(0.0f, 0.0f, -1.0f));
      m.colors.push_back(pl::Color32{255, 255, 255, 255});
    }
  const auto row = static_cast<std::uint32_t>(n + 1);
  for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(n); ++y)
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(n); ++x) {
      const std::uint32_t i = y * row + x;
      m.indices.insert(m.indices.end(), {i, i + 1, i + row + 1, i, i + row + 1, i + row});
    }
  for (const Target& t : kTargets) {
    pl::Mesh::BlendShape shape;
    shape.name = t.name;
    shape.deltaPositions.reserve(m.positions.size());
    for (const Vec3& p : m.positions) {
      const Vec2 d = t.deform(Vec2(p.x, p.y));
      shape.deltaPositions.push_back(Vec3(d.x, d.y, 0.0f));
    }
    m.blendShapes.push_back(std::move(shape));
  }
  return mesh;
}

void WarpPlaneMesh::describe(pl::Describe<WarpPlaneMesh>& d) {
  d.doc(
      "Gives the skinned-mesh renderer on its object the generated warp plane (seven deformation targets) when it wakes");
  d.field("cells", &WarpPlaneMesh::cells).between(1, 1024).doc("Grid cells per side");
  d.field("calmAspect", &WarpPlaneMesh::calmAspect)
      .doc("Screen aspect (longer over shorter side) for which the calm view shows exactly the view image's height");
}

void WarpPlaneMesh::wake() {
  auto* renderer = object().getComponent<pl::SkinnedMeshRenderer>();
  if (!renderer) return;
  renderer->setMesh(buildWarpPlaneMesh(WarpPlaneMeshOptions{cells, calmAspect}));
  // One weight per target, all undeformed, so the run's timeline and the rest state can write them.
  renderer->blendShapeWeights.resize(kWarpDeformationCount, 0.0f);
}

void WarpPlaneMesh::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::SkinnedMeshRenderer>(*this, "SkinnedMeshRenderer", "the plane's mesh is drawn by none");
}

}  // namespace game
