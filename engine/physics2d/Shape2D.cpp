#include "engine/physics2d/Shape2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pl {
namespace {

float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Even-odd containment of p in one closed loop (boundary cases do not matter here: loops of a
// polygon never touch, so a vertex of one is strictly inside or outside another).
bool loopContains(const Vec2* pts, std::size_t n, const Vec2& p) {
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2& a = pts[i];
    const Vec2& b = pts[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) { inside = !inside; }
  }
  return inside;
}

float signedArea(const Vec2* pts, std::size_t n) {
  float twice = 0.0f;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) twice += cross(pts[j], pts[i]);
  return 0.5f * twice;
}

}  // namespace

Affine2 Affine2::fromMatrix(const Mat4& m) {
  Affine2 a;
  a.x = Vec2(m[0][0], m[0][1]);
  a.y = Vec2(m[1][0], m[1][1]);
  a.origin = Vec2(m[3][0], m[3][1]);
  return a;
}

Affine2 Affine2::trs(const Vec2& position, float angleDegrees, const Vec2& scale) {
  const float r = glm::radians(angleDegrees);
  const float c = std::cos(r);
  const float s = std::sin(r);
  Affine2 a;
  a.x = Vec2(c, s) * scale.x;
  a.y = Vec2(-s, c) * scale.y;
  a.origin = position;
  return a;
}

Shape2D Shape2D::polygon(std::vector<Vec2> loop) {
  Shape2D s;
  s.kind = Shape2DKind::Polygon;
  s.points = std::move(loop);
  s.loopStarts = {0};
  return s;
}

Shape2D Shape2D::polygon(const std::vector<std::vector<Vec2>>& loops) {
  Shape2D s;
  s.kind = Shape2DKind::Polygon;
  for (const auto& loop : loops) {
    s.loopStarts.push_back(static_cast<std::uint32_t>(s.points.size()));
    s.points.insert(s.points.end(), loop.begin(), loop.end());
  }
  return s;
}

Shape2D Shape2D::edgeChain(std::vector<Vec2> points, bool closed) {
  Shape2D s;
  s.kind = Shape2DKind::EdgeChain;
  s.points = std::move(points);
  s.closed = closed;
  return s;
}

Shape2D Shape2D::box(const Vec2& size, const Vec2& offset) {
  Shape2D s;
  s.kind = Shape2DKind::Box;
  s.size = size;
  s.offset = offset;
  return s;
}

Shape2D Shape2D::circle(float radius, const Vec2& offset) {
  Shape2D s;
  s.kind = Shape2DKind::Circle;
  s.radius = radius;
  s.offset = offset;
  return s;
}

std::string Shape2D::problem() const {
  for (const Vec2& p : points) {
    if (!finite(p)) return "a point is not a finite number";
  }
  switch (kind) {
    case Shape2DKind::Polygon: {
      if (loopStarts.empty() || loopStarts[0] != 0) return "the first path must start at point 0";
      for (std::size_t i = 0; i < loopStarts.size(); ++i) {
        const std::size_t end = i + 1 < loopStarts.size() ? loopStarts[i + 1] : points.size();
        if (end < loopStarts[i] || end - loopStarts[i] < 3) {
          return "path " + std::to_string(i) + " has fewer than 3 points";
        }
      }
      return {};
    }
    case Shape2DKind::EdgeChain: return points.size() < 2 ? "an edge chain needs at least 2 points" : std::string();
    case Shape2DKind::Box:
      if (!finite(size) || !finite(offset)) return "size and offset must be finite numbers";
      return size.x < 0.0f || size.y < 0.0f ? "a box size must not be negative" : std::string();
    case Shape2DKind::Circle:
      if (!finite(offset) || !std::isfinite(radius)) return "radius and offset must be finite";
      return radius < 0.0f ? "a circle radius must not be negative" : std::string();
  }
  return "unknown shape kind";
}

void WorldShape2D::rebuild(const Shape2D& shape, const Affine2& transform) {
  kind_ = shape.kind;
  edges_.clear();

  auto addEdge = [this](const Vec2& a, const Vec2& b, bool outwardOnRight) {
    const Vec2 e = b - a;
    const float len = std::sqrt(e.x * e.x + e.y * e.y);
    if (!(len > 0.0f)) return;  // repeated points would give no direction
    const Vec2 left(-e.y / len, e.x / len);
    edges_.push_back({a, b, outwardOnRight ? -left : left, len});
  };

  if (kind_ == Shape2DKind::Circle) {
    center_ = transform.apply(shape.offset);
    // Under a non-uniform scale the disk stays round, sized by the longer axis.
    radius_ = shape.radius * std::max(glm::length(transform.x), glm::length(transform.y));
    min_ = center_ - Vec2(radius_);
    max_ = center_ + Vec2(radius_);
  } else {
    scratch_.clear();
    const std::uint32_t single[1] = {0};  // boxes and chains are one run of points
    const std::uint32_t* loopBegin = single;
    std::size_t loopCount = 1;
    if (kind_ == Shape2DKind::Box) {
      const Vec2 h = shape.size * 0.5f;
      const Vec2 o = shape.offset;
      // Counter-clockwise in local space.
      const Vec2 corners[4] = {o + Vec2(-h.x, -h.y), o + Vec2(h.x, -h.y), o + Vec2(h.x, h.y), o + Vec2(-h.x, h.y)};
      for (const Vec2& c : corners) scratch_.push_back(transform.apply(c));
    } else {
      for (const Vec2& p : shape.points) scratch_.push_back(transform.apply(p));
      if (kind_ == Shape2DKind::Polygon && !shape.loopStarts.empty()) {
        loopBegin = shape.loopStarts.data();
        loopCount = shape.loopStarts.size();
      }
    }

    if (kind_ == Shape2DKind::EdgeChain) {
      for (std::size_t i = 0; i + 1 < scratch_.size(); ++i) addEdge(scratch_[i], scratch_[i + 1], false);
      if (shape.closed && scratch_.size() > 2) addEdge(scratch_.back(), scratch_.front(), false);
    } else {
      for (std::size_t l = 0; l < loopCount; ++l) {
        const std::size_t begin = loopBegin[l];
        const std::size_t end = l + 1 < loopCount ? loopBegin[l + 1] : scratch_.size();
        if (end <= begin || end - begin < 3 || end > scratch_.size()) continue;
        const Vec2* pts = scratch_.data() + begin;
        const std::size_t n = end - begin;
        // A loop inside an odd number of others bounds a hole: its filled side is its outside.
        int depth = 0;
        for (std::size_t k = 0; k < loopCount; ++k) {
          const std::size_t kb = loopBegin[k];
          const std::size_t ke = k + 1 < loopCount ? loopBegin[k + 1] : scratch_.size();
          if (k == l || ke <= kb || ke - kb < 3 || ke > scratch_.size()) continue;
          if (loopContains(scratch_.data() + kb, ke - kb, pts[0])) ++depth;
        }
        // Filled side on the left of a -> b when the loop runs counter-clockwise around filling.
        const bool filledOnLeft = (signedArea(pts, n) > 0.0f) == (depth % 2 == 0);
        for (std::size_t i = 0; i < n; ++i) addEdge(pts[i], pts[(i + 1) % n], filledOnLeft);
      }
    }

    min_ = Vec2(std::numeric_limits<float>::infinity());
    max_ = -min_;
    for (const Vec2& p : scratch_) {
      min_ = glm::min(min_, p);
      max_ = glm::max(max_, p);
    }
    if (scratch_.empty()) min_ = max_ = Vec2(0.0f);
  }
  extent_ = std::max(std::max(std::fabs(min_.x), std::fabs(min_.y)), std::max(std::fabs(max_.x), std::fabs(max_.y)));
  // A shape placed by a non-finite transform (or holding such points) cannot be hit: every
  // comparison with it would be false and let NaN distances through.
  usable_ = std::isfinite(extent_) && std::isfinite(radius_);
  if (!usable_) edges_.clear();
}

bool WorldShape2D::cast(const CastRay2D& ray, ShapeHit2D& hit) const {
  if (!usable_) return false;
  switch (kind_) {
    case Shape2DKind::Circle: return castCircle(ray, hit);
    case Shape2DKind::EdgeChain: return castEdges(ray, false, hit);
    case Shape2DKind::Polygon:
    case Shape2DKind::Box: return castEdges(ray, true, hit);
  }
  return false;
}

// One pass over the edges finds, at once, whether the origin lies on an edge, whether it is
// inside (even-odd parity of a horizontal ray), and the nearest edge the ray reaches.
//
// Crossings are decided by the side of each endpoint relative to the ray's line, cross(d, p - o),
// which is the same number for a vertex whichever of its two edges asks: a ray through a shared
// vertex therefore meets exactly one consistent answer there and cannot slip between the edges.
bool WorldShape2D::castEdges(const CastRay2D& ray, bool filled, ShapeHit2D& hit) const {
  const Vec2 o = ray.origin;
  const Vec2 d = ray.direction;
  const float scale = std::max({1.0f, extent_, std::fabs(o.x), std::fabs(o.y)});
  const float tol = kCastRelativeTolerance * scale;
  constexpr float kInf = std::numeric_limits<float>::infinity();

  bool onEdge = false;
  Vec2 onEdgeNormal(0.0f);
  float onEdgeFacing = kInf;
  bool inside = false;

  bool found = false;
  float bestT = kInf;
  float bestFacing = kInf;
  Vec2 bestPoint(0.0f), bestNormal(0.0f);

  // Chains are two-sided: the normal faces the side the ray comes from.
  auto facingNormal = [filled, &d](const Vec2& n) { return filled || glm::dot(n, d) <= 0.0f ? n : -n; };

  for (const Edge& e : edges_) {
    const Vec2 ea = e.a - o;
    const Vec2 eb = e.b - o;
    const Vec2 ab = e.b - e.a;

    // Origin on this edge (within tol of the segment).
    const float side = cross(ab, ea);
    if (std::fabs(side) <= tol * e.length) {
      const float along = -glm::dot(ea, ab);
      if (along >= -tol * e.length && along <= e.length * (e.length + tol)) {
        const Vec2 n = facingNormal(e.normal);
        const float facing = glm::dot(n, d);
        if (!onEdge || facing < onEdgeFacing) {
          onEdge = true;
          onEdgeNormal = n;
          onEdgeFacing = facing;
        }
      }
    }
    if (onEdge) continue;  // the answer is distance 0; only a better normal can still come

    // Crossing of the horizontal ray to +x: o lies left of the edge taken upwards, which is
    // the sign of `side` (no division, and the same number the on-edge test used).
    if (filled && (e.a.y > o.y) != (e.b.y > o.y) && (side < 0.0f) == (e.b.y > e.a.y)) { inside = !inside; }

    float sA = cross(d, ea);
    float sB = cross(d, eb);
    if (std::fabs(sA) <= tol) sA = 0.0f;
    if (std::fabs(sB) <= tol) sB = 0.0f;
    if ((sA > 0.0f && sB > 0.0f) || (sA < 0.0f && sB < 0.0f)) continue;

    const float tA = glm::dot(ea, d);
    const float tB = glm::dot(eb, d);
    float t;
    Vec2 p;
    if (sA == 0.0f && sB == 0.0f) {  // along the ray's line: the nearer end is met first
      if (tA < 0.0f && tB < 0.0f) continue;
      t = std::min(tA, tB);
      p = tA <= tB ? e.a : e.b;
    } else if (sA == 0.0f) {
      t = tA;
      p = e.a;
    } else if (sB == 0.0f) {
      t = tB;
      p = e.b;
    } else {
      const float denom = sA - sB;
      t = (sA * tB - sB * tA) / denom;
      p = e.a + ab * (sA / denom);
    }
    if (t < 0.0f) {
      if (t < -tol) continue;
      t = 0.0f;
    }
    if (t > ray.maxDistance) {
      if (t > ray.maxDistance + tol) continue;  // a line ending on an edge still touches it
      t = ray.maxDistance;
    }
    const Vec2 n = facingNormal(e.normal);
    const float facing = glm::dot(n, d);
    if (!found || t < bestT - tol || (t <= bestT + tol && facing < bestFacing)) {
      found = true;
      bestT = t;
      bestFacing = facing;
      bestPoint = p;
      bestNormal = n;
    }
  }

  if (onEdge) {
    hit = {0.0f, o, onEdgeNormal};
    return true;
  }
  if (filled && inside) {
    hit = {0.0f, o, -d};
    return true;
  }
  if (found) {
    hit = {bestT, bestPoint, bestNormal};
    return true;
  }
  return false;
}

bool WorldShape2D::castCircle(const CastRay2D& ray, ShapeHit2D& hit) const {
  const Vec2 m = ray.origin - center_;
  const float scale = std::max({1.0f, extent_, std::fabs(ray.origin.x), std::fabs(ray.origin.y)});
  const float tol = kCastRelativeTolerance * scale;
  const float dist = glm::length(m);
  if (dist <= radius_ + tol) {
    const bool onRim = dist >= radius_ - tol && dist > 0.0f;
    hit = {0.0f, ray.origin, onRim ? m / dist : -ray.direction};
    return true;
  }
  const float along = glm::dot(m, ray.direction);
  if (along >= 0.0f) return false;  // outside and heading away
  // Distance of the centre from the ray's line: exact for tangents, unlike b^2 - c.
  float h = std::fabs(cross(ray.direction, m));
  if (h > radius_ + tol) return false;
  h = std::min(h, radius_);
  float t = -along - std::sqrt((radius_ - h) * (radius_ + h));
  if (t < 0.0f) t = 0.0f;
  if (t > ray.maxDistance) {
    if (t > ray.maxDistance + tol) return false;
    t = ray.maxDistance;
  }
  const Vec2 p = ray.origin + ray.direction * t;
  const Vec2 out = p - center_;
  const float len = glm::length(out);
  hit = {t, p, len > 0.0f ? out / len : -ray.direction};
  return true;
}

}  // namespace pl
