#pragma once
// Collider components: a 2D shape on an object, solid or trigger, on one of 32 layers. The shape
// is given in the object's local xy plane and follows the object's world transform (position,
// rotation about z, scale). Physics2D.h casts against the colliders of a scene.
//
// Scene data:
//   { "type": "BoxCollider2D", "size": [1, 4], "offset": [0, 0.5], "isTrigger": true, "layer": 2 }
//   { "type": "CircleCollider2D", "radius": 0.5 }
//   { "type": "PolygonCollider2D", "points": [[0, 0], [4, 0], [0, 3]], "holes": [[[...]], ...] }
//   { "type": "EdgeCollider2D", "points": [[0, 0], [4, 0], [4, 4]], "closed": false }
// A collider takes part in casts while it is enabled on an active object.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics2d/ColliderWorld2D.h"

namespace pl {

// Points of a path, read from [[x, y], ...]; scene data with fewer than MinCount points is an
// error at that field.
template <int MinCount>
struct PointList2D : std::vector<Vec2> {
  using std::vector<Vec2>::vector;
};

// A layer index from 0 to 31 (casts select layers by a bit mask); converts to and from int.
struct CollisionLayer {
  int index = 0;
  CollisionLayer() = default;
  CollisionLayer(int i) : index(i) {}     // NOLINT: implicit, a layer is a number
  operator int() const { return index; }  // NOLINT
};

template <int MinCount>
struct FieldTraits<PointList2D<MinCount>> : FieldTraitsBase<PointList2D<MinCount>> {
  using Points = FieldTraits<std::vector<Vec2>>;
  static constexpr FieldKind kind = FieldKind::Array;
  static std::string typeName() { return "array of at least " + std::to_string(MinCount) + " [x, y] points"; }
  static void read(const Json& v, PointList2D<MinCount>& out, LoadContext& ctx) {
    Points::read(v, out, ctx);
    if (out.size() < static_cast<std::size_t>(MinCount))
      ctx.fail("expected at least " + std::to_string(MinCount) + " points, got " + std::to_string(out.size()));
  }
  static Json write(const PointList2D<MinCount>& v) { return Points::write(v); }
  static Json schema() {
    Json s = Points::schema();
    s["minItems"] = MinCount;
    return s;
  }
};

template <>
struct FieldTraits<CollisionLayer> : FieldTraitsBase<CollisionLayer> {
  static constexpr FieldKind kind = FieldKind::Int;
  static std::string typeName() { return "layer (an integer from 0 to 31)"; }
  static void read(const Json& v, CollisionLayer& out, LoadContext& ctx) {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 31)
      ctx.fail("expected a layer from 0 to 31, got " + detail::describeJson(v));
    out = static_cast<int>(v.get<long long>());
  }
  static Json write(const CollisionLayer& l) { return l.index; }
  static Json schema() { return {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}; }
};

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  CollisionLayer layer;
  Vec2 offset{0.0f, 0.0f};  // moves the shape in the object's local plane

  static void describe(Describe<Collider2D>& d) {
    d.field("isTrigger", &Collider2D::isTrigger)
        .doc("A trigger: casts that ask for triggers report it, solid-only casts pass through");
    d.field("layer", &Collider2D::layer).doc("Layer 0 to 31; a cast's layer mask selects colliders by it");
    d.field("offset", &Collider2D::offset).doc("Moves the shape in the object's local xy plane").unit("local units");
  }

  // The local shape as the fields describe it now. Reuses `out`'s arrays.
  virtual void buildShape(Shape2D& out) const = 0;
  // True when buildShape would give something other than `built`.
  virtual bool shapeDiffers(const Shape2D& built) const = 0;

  // The world frame the shape is placed in: the xy plane of the object's world matrix.
  Affine2 worldFrame() const;
  // Where the collider sits in its scene's cast world; null while it takes no part in casts.
  ColliderId colliderId() const { return id_; }

  ~Collider2D() override;

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class Physics2D;
  ColliderId id_;
  Scene* registeredIn_ = nullptr;
};

class BoxCollider2D : public Collider2D {
  PL_COMPONENT(BoxCollider2D)
 public:
  Vec2 size{1.0f, 1.0f};  // full width and height; a negative size counts by its magnitude

  static void describe(Describe<BoxCollider2D>& d) {
    d.doc("A rectangle collider centred on the object (plus offset) for casts");
    d.base<Collider2D>();
    d.field("size", &BoxCollider2D::size)
        .doc("Full width and height (a negative size counts by its magnitude)")
        .unit("local units");
  }
  void buildShape(Shape2D& out) const override;
  bool shapeDiffers(const Shape2D& built) const override;
};

class CircleCollider2D : public Collider2D {
  PL_COMPONENT(CircleCollider2D)
 public:
  // Under a non-uniform scale the circle stays round, scaled by the larger axis. A negative
  // radius counts by its magnitude.
  float radius = 0.5f;

  static void describe(Describe<CircleCollider2D>& d) {
    d.doc("A circle collider for casts; stays round under a non-uniform scale (the larger axis)");
    d.base<Collider2D>();
    d.field("radius", &CircleCollider2D::radius)
        .doc("Radius (a negative radius counts by its magnitude)")
        .unit("local units");
  }
  void buildShape(Shape2D& out) const override;
  bool shapeDiffers(const Shape2D& built) const override;
};

// A filled polygon, concave allowed; further loops in `holes` are filled by the even-odd rule,
// so a loop inside the outline cuts a hole. Casts starting inside the filled area hit at 0.
class PolygonCollider2D : public Collider2D {
  PL_COMPONENT(PolygonCollider2D)
 public:
  PointList2D<3> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  std::vector<PointList2D<3>> holes;

  static void describe(Describe<PolygonCollider2D>& d) {
    d.doc("A filled polygon collider, concave allowed, with holes by the even-odd rule; casts from inside hit at 0");
    d.base<Collider2D>();
    d.field("points", &PolygonCollider2D::points).doc("Outline [x, y] points in order, at least 3").unit("local units");
    d.field("holes", &PolygonCollider2D::holes)
        .doc("Further loops of at least 3 points; a loop inside the outline cuts a hole")
        .unit("local units");
  }
  void buildShape(Shape2D& out) const override;
  bool shapeDiffers(const Shape2D& built) const override;
};

// Connected line segments with no inside (walls of a track); `closed` joins the last point to
// the first.
class EdgeCollider2D : public Collider2D {
  PL_COMPONENT(EdgeCollider2D)
 public:
  PointList2D<2> points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
  bool closed = false;

  static void describe(Describe<EdgeCollider2D>& d) {
    d.doc("Connected line segments with no inside (track walls) for casts");
    d.base<Collider2D>();
    d.field("points", &EdgeCollider2D::points).doc("Points of the path in order, at least 2").unit("local units");
    d.field("closed", &EdgeCollider2D::closed).doc("Joins the last point back to the first");
  }
  void buildShape(Shape2D& out) const override;
  bool shapeDiffers(const Shape2D& built) const override;
};

// Makes the collider types known to scene data.
void registerPhysics2DComponents();

}  // namespace pl
