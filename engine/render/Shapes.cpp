/*
 * Turns 2D outlines into flat triangle meshes at z = 0. Each builder empties the caller's mesh
 * with begin, adds positions and indices, then calls finish, which derives colours, normals and
 * UVs from the positions and so has to run last. Polygons are cut up by ear clipping, polylines
 * become joined quads, and discs and rounded rectangles are fans around a centre vertex.
 */
#include "engine/render/Shapes.h"

#include <algorithm>
#include <cmath>

namespace pl {
namespace {

constexpr float kTau = 6.28318530718f;

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

void begin(Mesh& out) {
  out.positions.clear();
  out.normals.clear();
  out.colors.clear();
  out.uvs.clear();
  out.indices.clear();
  out.blendShapes.clear();
}

void finish(Mesh& out, Color32 color) {
  out.colors.assign(out.positions.size(), color);
  out.normals.assign(out.positions.size(), Vec3(0.0f, 0.0f, -1.0f));
  // UVs span the shape's bounds, so a texture (or the white default) maps over it once.
  Vec2 lo(1e30f), hi(-1e30f);
  for (const Vec3& p : out.positions) {
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  // The floor avoids dividing by zero when the shape has no extent on an axis: points all at y = 2
  // get v = 0.
  const Vec2 span = glm::max(hi - lo, Vec2(1e-6f));
  out.uvs.resize(out.positions.size());
  for (std::size_t i = 0; i < out.positions.size(); ++i) out.uvs[i] = (Vec2(out.positions[i]) - lo) / span;
  out.markChanged();
}

// Needs a, b, c in counter-clockwise order. Points on an edge count as inside, so a vertex
// touching a candidate ear blocks it.
bool inside(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

}  // namespace

void buildPolygon(const std::vector<Vec2>& points, Color32 color, Mesh& out) {
  begin(out);
  const std::size_t n = points.size();
  for (Vec2 p : points) out.positions.push_back(Vec3(p, 0.0f));
  if (n >= 3) {
    float area = 0;
    // Adds up to twice the signed area, of which only the sign matters: the clockwise square
    // (0,0), (0,1), (1,1), (1,0) gives -2, so ring becomes 3, 2, 1, 0.
    for (std::size_t i = 0; i < n; ++i) area += cross(points[i], points[(i + 1) % n]);
    std::vector<std::uint32_t> ring(n);
    for (std::size_t i = 0; i < n; ++i) ring[i] = static_cast<std::uint32_t>(area >= 0 ? i : n - 1 - i);  // CCW
    std::size_t guard = 0;
    // Each pass cuts one ear, a convex corner whose triangle holds no other ring vertex, then
    // rescans because the neighbouring corners have changed. A triangle skips the loop and is
    // emitted below.
    while (ring.size() > 3 && guard++ < n * n) {
      bool clipped = false;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const std::uint32_t ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i],
                            ic = ring[(i + 1) % ring.size()];
        const Vec2 a = points[ia], b = points[ib], c = points[ic];
        if (cross(b - a, c - b) <= 0) continue;  // reflex or flat corner
        bool empty = true;
        for (std::uint32_t k : ring)
          if (k != ia && k != ib && k != ic && inside(points[k], a, b, c)) {
            empty = false;
            break;
          }
        if (!empty) continue;
        out.indices.insert(out.indices.end(), {ia, ib, ic});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
        clipped = true;
        break;
      }
      if (!clipped) break;  // self-intersecting input: keep what was clipped
    }
    if (ring.size() == 3) out.indices.insert(out.indices.end(), {ring[0], ring[1], ring[2]});
  }
  finish(out, color);
}

void buildPolyline(const std::vector<Vec2>& points, float width, bool closed, Color32 color, Mesh& out) {
  begin(out);
  const std::size_t n = points.size();
  const float h = width * 0.5f;
  if (n >= 2 && h > 0) {
    auto dirOf = [&](std::size_t i, std::size_t j) {
      const Vec2 d = points[j] - points[i];
      const float len = glm::length(d);
      // Coincident points have no direction; a fixed one avoids 0 / 0.
      return len > 0 ? d / len : Vec2(1, 0);
    };
    for (std::size_t i = 0; i < n; ++i) {
      const bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
      const Vec2 din = hasPrev ? dirOf((i + n - 1) % n, i) : dirOf(i, i + 1);
      const Vec2 dout = hasNext ? dirOf(i, (i + 1) % n) : din;
      const Vec2 nin(-din.y, din.x), nout(-dout.y, dout.x);
      Vec2 miter = nin + nout;
      const float ml = glm::length(miter);
      miter = ml > 1e-4f ? miter / ml : nin;
      const float cosHalf = glm::dot(miter, nout);
      // Dividing by the cosine of half the turn keeps both edges h from the centre line: a 90
      // degree turn with h = 0.05 gives 0.05 / 0.707 = 0.071. Beyond about 151 degrees the 4h cap
      // stops the corner from shooting far out.
      const float len = std::min(h / std::max(cosHalf, 1e-4f), h * 4.0f);
      out.positions.push_back(Vec3(points[i] + miter * len, 0.0f));
      out.positions.push_back(Vec3(points[i] - miter * len, 0.0f));
    }
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t s = 0; s < segs; ++s) {
      // Point i owns vertices 2i, left of the direction of travel, and 2i + 1, right of it. The
      // modulo joins the last point to the first when closed.
      const auto a = static_cast<std::uint32_t>(2 * s), b = static_cast<std::uint32_t>(2 * ((s + 1) % n));
      out.indices.insert(out.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
  }
  finish(out, color);
}

void buildDisc(float radius, int segments, Color32 color, Mesh& out) {
  begin(out);
  segments = std::max(segments, 3);
  out.positions.push_back(Vec3(0.0f));
  for (int i = 0; i < segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    out.positions.push_back(Vec3(std::cos(a) * radius, std::sin(a) * radius, 0.0f));
  }
  // The rim is vertices 1 to segments; with 32, the last triangle wraps round to 0, 32, 1.
  for (int i = 0; i < segments; ++i)
    out.indices.insert(out.indices.end(),
                       {0u, static_cast<std::uint32_t>(1 + i), static_cast<std::uint32_t>(1 + (i + 1) % segments)});
  finish(out, color);
}

void buildRoundedRect(Vec2 size, float radius, int cornerSegments, Color32 color, Mesh& out) {
  const Vec2 half = size * 0.5f;
  // A larger radius would make the corner centres cross over. A 2 by 1 rectangle with radius 0.8
  // gets 0.5, which rounds its short sides into half circles.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  cornerSegments = std::max(cornerSegments, 1);
  std::vector<Vec2> outline;
  const Vec2 centres[4] = {{half.x - radius, half.y - radius},
                           {-half.x + radius, half.y - radius},
                           {-half.x + radius, -half.y + radius},
                           {half.x - radius, -half.y + radius}};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= cornerSegments; ++i) {
      // Corner c sweeps a quarter turn from c * 90 degrees, matching the order of centres. Both
      // ends are included, so the steps between corners form the straight sides; 8 segments per
      // corner give 36 outline points.
      const float a =
          kTau * 0.25f * (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(cornerSegments));
      outline.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * radius);
    }
  // A convex outline: a fan from the centre is enough.
  begin(out);
  out.positions.push_back(Vec3(0.0f));
  for (Vec2 p : outline) out.positions.push_back(Vec3(p, 0.0f));
  const auto m = static_cast<std::uint32_t>(outline.size());
  for (std::uint32_t i = 0; i < m; ++i) out.indices.insert(out.indices.end(), {0u, 1 + i, 1 + (i + 1) % m});
  finish(out, color);
}

}  // namespace pl
