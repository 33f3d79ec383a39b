#pragma once
// 2D collider shapes and the exact cast of one ray or segment against one shape.
//
// A Shape2D is the shape in its own frame (what scene data sets); a WorldShape2D is that shape
// placed by an affine transform, with its edges, outward normals and bounds precomputed so that
// a cast allocates nothing and touches each edge once.
//
// What counts as a hit: a shape is a closed point set (a polygon or box with its inside and
// boundary, a circle as a disk, an edge chain as its segments only). A cast hits at the smallest
// distance t >= 0 along the ray whose point lies in that set, so
//  - a ray that grazes a corner or runs along an edge hits (at the first point it touches);
//  - a ray through a vertex shared by two edges hits once, at the vertex;
//  - a ray starting on an edge, or inside a polygon, box or circle, hits at distance 0.
// Points within a small tolerance of an edge count as on it (float inputs such as a point lerped
// along an edge are rarely exactly on it); see kCastRelativeTolerance.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace pl {

// An affine map of the plane: p -> x * p.x + y * p.y + origin. Colliders take theirs from the xy
// part of their object's world matrix, so they follow position, rotation about z and scale.
struct Affine2 {
  Vec2 x{1.0f, 0.0f};
  Vec2 y{0.0f, 1.0f};
  Vec2 origin{0.0f, 0.0f};

  Vec2 apply(const Vec2& p) const { return x * p.x + y * p.y + origin; }
  // The xy plane of a 3D world matrix (z components dropped).
  static Affine2 fromMatrix(const Mat4& m);
  // Translate, then rotate by angleDegrees counter-clockwise, then scale (applied to points in
  // the reverse order, as a transform hierarchy does).
  static Affine2 trs(const Vec2& position, float angleDegrees, const Vec2& scale = Vec2(1.0f));
  friend bool operator==(const Affine2&, const Affine2&) = default;
};

enum class Shape2DKind : std::uint8_t { Polygon, EdgeChain, Box, Circle };

// Local geometry of one collider.
struct Shape2D {
  Shape2DKind kind = Shape2DKind::Box;
  // Polygon: one or more closed loops, filled by the even-odd rule (a loop inside another is a
  // hole); loopStarts[i] is the index of loop i's first point, and loopStarts[0] is 0.
  // Edge chain: an open polyline through the points (closed back to the first when `closed`).
  std::vector<Vec2> points;
  std::vector<std::uint32_t> loopStarts;
  bool closed = false;
  // Box: full size, centred on offset. Circle: centre offset and radius.
  Vec2 size{1.0f, 1.0f};
  Vec2 offset{0.0f, 0.0f};
  float radius = 0.5f;

  static Shape2D polygon(std::vector<Vec2> loop);
  static Shape2D polygon(const std::vector<std::vector<Vec2>>& loops);
  static Shape2D edgeChain(std::vector<Vec2> points, bool closed = false);
  static Shape2D box(const Vec2& size, const Vec2& offset = Vec2(0.0f));
  static Shape2D circle(float radius, const Vec2& offset = Vec2(0.0f));

  // Empty when the shape can be cast against; otherwise what is wrong with it, for the error
  // message of whoever built it from data (too few points, a non-finite value, a negative size).
  std::string problem() const;
};

// One cast: origin, unit direction and the largest distance searched (infinite for rays).
struct CastRay2D {
  Vec2 origin;
  Vec2 direction;
  float maxDistance;
};

// The first point of one shape that a cast reaches.
struct ShapeHit2D {
  float distance = 0.0f;
  Vec2 point;
  Vec2 normal;  // unit; see WorldShape2D::cast for which way it faces
};

// Relative tolerance of the on-edge and through-a-vertex tests: a point this far from an edge,
// scaled by the size of the coordinates involved (at least 1), counts as on the edge.
inline constexpr float kCastRelativeTolerance = 1e-5f;

class WorldShape2D {
 public:
  struct Edge {
    Vec2 a, b;
    Vec2 normal;  // polygons and boxes: outward; chains: the left side of a -> b
    float length;
  };

  // Places `shape` by `transform`. Reuses its arrays, so moving a collider does not allocate.
  // A non-finite transform or point leaves a shape that nothing hits.
  void rebuild(const Shape2D& shape, const Affine2& transform);

  // Casts against this shape; false when the ray misses it. The normal of a hit
  //  - on a polygon or box edge is the edge's outward normal;
  //  - on a chain edge faces the side the ray comes from (against the direction when it starts
  //    on the edge; the edge's left side when the ray runs along it);
  //  - on a circle points out from the centre;
  //  - at a vertex is that of the adjacent edge facing the ray most squarely;
  //  - from strictly inside a polygon, box or circle is the reverse of the direction (there is
  //    no surface between the origin and the shape), with the origin as the point.
  bool cast(const CastRay2D& ray, ShapeHit2D& hit) const;

  Shape2DKind kind() const { return kind_; }
  Vec2 boundsMin() const { return min_; }
  Vec2 boundsMax() const { return max_; }
  // Largest absolute coordinate of the bounds: the scale of this shape's cast tolerance.
  float extent() const { return extent_; }
  const std::vector<Edge>& edges() const { return edges_; }
  Vec2 center() const { return center_; }
  float radius() const { return radius_; }

 private:
  bool castEdges(const CastRay2D& ray, bool filled, ShapeHit2D& hit) const;
  bool castCircle(const CastRay2D& ray, ShapeHit2D& hit) const;

  Shape2DKind kind_ = Shape2DKind::Box;
  std::vector<Edge> edges_;
  std::vector<Vec2> scratch_;
  Vec2 center_{0.0f};
  float radius_ = 0.0f;
  Vec2 min_{0.0f}, max_{0.0f};
  float extent_ = 0.0f;  // largest absolute coordinate, the scale of the tolerance
  bool usable_ = true;
};

}  // namespace pl
