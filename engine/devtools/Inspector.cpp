/*
 * Draws a debugging overlay from the live scene: an object tree, the selected object's fields, and
 * collider and cast lines projected to the screen. The open and selected ids are the only model
 * kept between passes, and clicks in the tree change them. Those ids are tied to one scene:
 * readers treat another scene as having nothing open or selected, and setters drop the old ids
 * before storing new ones. Rows and field lines are rebuilt at each call, so they hold no state of
 * their own.
 */
#include "engine/devtools/Inspector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

namespace pl {
namespace {

constexpr float kRowHeight = 18;
constexpr float kTreeWidth = 280;
constexpr float kFieldsWidth = 380;
const Color kPanel{0.05f, 0.05f, 0.08f, 0.78f};
const Color kSolid{0.2f, 1.0f, 0.3f, 0.9f};
const Color kTrigger{1.0f, 0.85f, 0.2f, 0.9f};
const Color kSelected{1.0f, 1.0f, 1.0f, 1.0f};
const Color kCastHit{1.0f, 0.25f, 0.25f, 0.9f};
const Color kCastMiss{0.6f, 0.6f, 0.6f, 0.7f};

// A reflected value as one short line: numbers to 4 significant digits, arrays in brackets.
std::string valueText(const Json& v) {
  if (v.is_number_float()) {
    char buf[32];
    // Four significant digits, not decimals: 0.123456 gives 0.1235 and 1234567 gives 1.235e+06.
    std::snprintf(buf, sizeof buf, "%.4g", v.get<double>());
    return buf;
  }
  if (v.is_array()) {
    std::string out = "[";
    // The length check stops long arrays early instead of formatting every element. The last
    // element goes in whole, so the text can still pass the limit and callers trim it with cut().
    for (std::size_t i = 0; i < v.size() && out.size() <= Inspector::kMaxValueLength; ++i)
      out += (i ? ", " : "") + valueText(v[i]);
    return out + "]";
  }
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : v.items()) {
      if (out.size() > Inspector::kMaxValueLength) break;
      out += (first ? "" : ", ") + key + ": " + valueText(value);
      first = false;
    }
    return out + "}";
  }
  // Integers, booleans, null and strings come here; strings keep their JSON quotes.
  return v.dump();
}

// Where the points of a camera's world land on the screen. A camera that draws to the screen
// says so itself; one that draws into a texture is followed to the mesh that shows the texture
// (the warp view's plane): a point's place in the image is found in the mesh's texture
// coordinates (their tiling and offset undone, the central tile), and the mesh's point there is
// seen through the screen camera of lowest depth. Without such a mesh the image is taken to fill
// the screen.
class WorldToScreen {
 public:
  // Settles once which route points take, so that each point costs only the projection. The first
  // enabled renderer that shows the camera's texture and has a mesh is used.
  WorldToScreen(const Scene& scene, const Camera& camera, float width, float height)
      : world_(camera.view()), direct_(!camera.targetTexture()), width_(width), height_(height) {
    if (direct_) return;
    for (Renderer* r : scene.findAll<Renderer>()) {
      const std::shared_ptr<Material> material = r->sharedMaterial();
      if (!r->enabled() || !material ||
          material->mainTexture() != std::static_pointer_cast<Texture>(camera.targetTexture()))
        continue;
      // A skinned mesh as it was last deformed (the warp plane bends with the beat).
      if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(r); skinned && skinned->sharedMesh.asset)
        mesh_ = &skinned->deformedMesh();
      else if (const MeshFilter* filter = r->object().getComponent<MeshFilter>(); filter && filter->sharedMesh())
        mesh_ = filter->sharedMesh().get();
      if (!mesh_) continue;
      model_ = r->object().localToWorld();
      scale_ = material->getTextureScale("_MainTex");
      offset_ = material->getTextureOffset("_MainTex");
      break;
    }
    const Camera* screen = nullptr;
    // The strict comparison keeps the first camera found when depths are equal.
    for (const Camera* c : scene.findAll<Camera>())
      if (c->enabled() && !c->targetTexture() && (!screen || c->depth < screen->depth)) screen = c;
    // Without a screen camera the mesh cannot be projected, so it is dropped and points take the
    // fill-the-screen route.
    if (!screen) mesh_ = nullptr;
    else screen_ = screen->view();
  }

  // Top-left pixels, as the GUI measures; nullopt when the point shows nowhere.
  std::optional<Vec2> operator()(Vec2 point) const {
    const Vec3 p(point, 0.0f);
    if (direct_) {
      const Vec3 s = world_.worldToScreenPoint(p);
      // The projected y counts up from the bottom, the GUI's down from the top: at height 720, y
      // 700 becomes 20.
      return Vec2(s.x, height_ - s.y);
    }
    const Vec3 v = world_.worldToViewportPoint(p);
    if (!mesh_) return Vec2(v.x * width_, (1.0f - v.y) * height_);
    // A zero tiling cannot be undone, and the next line would divide by it.
    if (scale_.x == 0 || scale_.y == 0) return std::nullopt;
    // Inverts uv * scale + offset: with scale 2 and offset 0.5, image place 0.75 comes from uv
    // 0.125.
    const Vec2 uv((v.x - offset_.x) / scale_.x, (v.y - offset_.y) / scale_.y);
    const Mesh& m = *mesh_;
    // Positions and coordinates are read with the same index, so both arrays must match in length;
    // the index test below then covers both.
    if (m.uvs.size() != m.positions.size()) return std::nullopt;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
      if (i0 >= m.uvs.size() || i1 >= m.uvs.size() || i2 >= m.uvs.size()) continue;
      const Vec2 a = m.uvs[i0], e1 = m.uvs[i1] - a, e2 = m.uvs[i2] - a, d = uv - a;
      const float det = e1.x * e2.y - e1.y * e2.x;
      // A triangle with no area in texture space has no inside, and its determinant would be
      // divided by.
      if (std::abs(det) < 1e-12f) continue;
      // Solves d = b1 * e1 + b2 * e2 by Cramer's rule. With e1 (1, 0), e2 (0, 1) and d (0.25, 0.5)
      // the weights are 0.25 and 0.5; their sum, 0.75, is below 1, so the point lies inside.
      const float b1 = (d.x * e2.y - d.y * e2.x) / det, b2 = (e1.x * d.y - e1.y * d.x) / det;
      // The small slack keeps a point on an edge shared by two triangles from being missed by both
      // through rounding.
      if (b1 < -1e-4f || b2 < -1e-4f || b1 + b2 > 1.0f + 1e-4f) continue;
      // The weights found in texture space place the same point on the mesh surface.
      const Vec3 local =
          m.positions[i0] + (m.positions[i1] - m.positions[i0]) * b1 + (m.positions[i2] - m.positions[i0]) * b2;
      const Vec3 s = screen_.worldToScreenPoint(Vec3(model_ * Vec4(local, 1.0f)));
      return Vec2(s.x, height_ - s.y);
    }
    return std::nullopt;
  }

 private:
  CameraView world_, screen_;
  bool direct_;
  float width_, height_;
  // Borrowed from the renderer or filter, so this object must not outlive the mesh; drawShapes()
  // builds a new one each time.
  const Mesh* mesh_ = nullptr;
  Mat4 model_{1.0f};
  Vec2 scale_{1.0f}, offset_{0.0f};
};

std::string cut(std::string text) {
  // Keeps 57 characters and adds three dots, which makes exactly the limit of 60.
  if (text.size() > Inspector::kMaxValueLength) text = text.substr(0, Inspector::kMaxValueLength - 3) + "...";
  return text;
}

}  // namespace

// The GUI is handed this very object, so the destructor has to take it off again, and the engine
// must outlive the inspector.
Inspector::Inspector(Engine& engine) : engine_(engine) { Gui::addOverlay(engine_, *this); }

Inspector::~Inspector() { Gui::removeOverlay(engine_, *this); }

void Inspector::update() {
  if (engine_.input().keyDown(Key::F1)) setVisible(!visible_);
}

void Inspector::setVisible(bool visible) {
  visible_ = visible;
  // The casts are kept only while there is someone to draw them.
  Physics2D::castLog(engine_).enabled = visible;
}

bool Inspector::sameScene() const { return scene_ == &engine_.scene(); }

// Setters call this before storing an id, because the same number may belong to a different object
// in a new scene.
void Inspector::adoptScene() {
  if (sameScene()) return;
  open_.clear();
  selected_ = 0;
  scene_ = &engine_.scene();
}

// Searches the scene at each call rather than keeping a pointer, so a destroyed object gives null.
// Id 0 means none.
Object* Inspector::findById(std::uint64_t id) const {
  if (!id || !sameScene()) return nullptr;
  for (const auto& o : engine_.scene().objects())
    if (o->id() == id) return o.get();
  return nullptr;
}

void Inspector::setOpen(const Object& object, bool open) {
  adoptScene();
  if (open) open_.insert(object.id());
  else open_.erase(object.id());
}

bool Inspector::isOpen(const Object& object) const { return sameScene() && open_.count(object.id()) > 0; }

void Inspector::select(const Object* object) {
  adoptScene();
  selected_ = object ? object->id() : 0;
}

Object* Inspector::selected() const { return findById(selected_); }

std::vector<Inspector::Row> Inspector::rows() const {
  std::vector<Row> out;
  // A std::function because the lambda calls itself for the children; each parent is added before
  // its children.
  const std::function<void(Object*, int)> add = [&](Object* o, int depth) {
    Row row;
    row.object = o;
    row.depth = depth;
    row.hasChildren = !o->children().empty();
    row.open = row.hasChildren && isOpen(*o);
    // The prefix is two characters in all three cases, which drawTree() relies on when it strips
    // it with substr(2).
    row.text = std::string(row.hasChildren ? (row.open ? "- " : "+ ") : "  ") + o->name() +
               (o->activeSelf() ? "" : " (inactive)");
    out.push_back(std::move(row));
    // The row has been moved away, so its flag is read from the list, before the recursion appends
    // further rows.
    if (out.back().open)
      for (Object* child : o->children()) add(child, depth + 1);
  };
  for (Object* root : engine_.scene().roots()) add(root, 0);
  return out;
}

std::vector<std::string> Inspector::fieldLines() const {
  const Object* o = selected();
  if (!o) return {};
  std::vector<std::string> lines{
      cut(o->name() + (o->tag().empty() || o->tag() == "Untagged" ? "" : " [" + o->tag() + "]"))};
  const Vec3 p = o->position();
  // Goes through a JSON array so that it prints like a reflected field: (1, 2.5, 0) reads [1, 2.5,
  // 0].
  lines.push_back(cut("  position: " + valueText(Json::array({p.x, p.y, p.z}))));
  for (const auto& c : o->components()) {
    lines.push_back(c->typeName() + (c->enabled() ? "" : " (disabled)"));
    for (const FieldInfo& f : c->typeInfo().fields)
      lines.push_back(cut("  " + f.name + ": " + valueText(f.write(c->reflectedSelf()))));
  }
  return lines;
}

// Shapes are drawn first and the panels after them. The fields come after the tree, so a click
// there shows the new object's fields in the same pass, while its outline turns white in the next.
void Inspector::onGUI() {
  if (!visible_) return;
  drawShapes();
  drawTree();
  drawFields();
}

void Inspector::drawTree() {
  const std::vector<Row> all = rows();
  const float height = Gui::screenHeight();
  // One row is taken off for the title: a height of 720 leaves 38. The minimum of 1 also keeps a
  // tiny window from converting a negative number to an unsigned one.
  const auto fits = static_cast<std::size_t>(std::max(1.0f, (height - 8) / kRowHeight - 1));
  const std::size_t shown = std::min(all.size(), fits);
  Gui::fill({0, 0, kTreeWidth, (static_cast<float>(shown) + 1) * kRowHeight + 8}, kPanel);
  Gui::label({4, 4, kTreeWidth - 8, kRowHeight}, engine_.sceneName() + " (F1 hides)");
  // Read before the buttons run, so the highlight follows a click one pass later.
  const Object* chosen = selected();
  for (std::size_t i = 0; i < shown; ++i) {
    const Row& r = all[i];
    const float y = 4 + static_cast<float>(i + 1) * kRowHeight, x = 4 + static_cast<float>(r.depth) * 12;
    if (r.object == chosen) Gui::fill({x, y, kTreeWidth - x - 4, kRowHeight}, Color{0.3f, 0.4f, 0.7f, 0.6f});
    // Opening a row changes only the id set; the list being drawn is a snapshot, so rows do not
    // shift under this loop.
    if (r.hasChildren && Gui::button({x, y + 1, 16, kRowHeight - 2}, r.open ? "-" : "+")) setOpen(*r.object, !r.open);
    // The name goes left-aligned over an empty button: a button centres its text.
    if (Gui::button({x + 18, y, kTreeWidth - x - 22, kRowHeight}, "")) select(r.object);
    Gui::label({x + 18, y, kTreeWidth - x - 22, kRowHeight}, r.text.substr(2));
  }
  if (shown < all.size())
    Gui::label({4, 4 + static_cast<float>(shown) * kRowHeight, kTreeWidth, kRowHeight},
               "... " + std::to_string(all.size() - shown + 1) + " more");
}

void Inspector::drawFields() {
  const std::vector<std::string> lines = fieldLines();
  if (lines.empty()) return;
  const float x = Gui::screenWidth() - kFieldsWidth;
  // No title row here, so a height of 720 fits 39 lines.
  const auto fits = static_cast<std::size_t>(std::max(1.0f, (Gui::screenHeight() - 8) / kRowHeight));
  const std::size_t shown = std::min(lines.size(), fits);
  Gui::fill({x, 0, kFieldsWidth, static_cast<float>(shown) * kRowHeight + 8}, kPanel);
  for (std::size_t i = 0; i < shown; ++i)
    Gui::label({x + 4, 4 + static_cast<float>(i) * kRowHeight, kFieldsWidth - 8, kRowHeight}, lines[i]);
}

void Inspector::drawShapes() {
  // Unlike the search in WorldToScreen, this one also accepts cameras that draw into a texture,
  // since the world may be seen through one.
  const Camera* camera = nullptr;
  for (const Camera* c : engine_.scene().findAll<Camera>())
    if (c->enabled() && (!camera || c->depth < camera->depth)) camera = c;
  if (!camera) return;
  const WorldToScreen screen(engine_.scene(), *camera, Gui::screenWidth(), Gui::screenHeight());
  const auto line = [&](Vec2 from, Vec2 to, const Color& color, float thickness) {
    const std::optional<Vec2> a = screen(from), b = screen(to);
    // A segment with either end off the showing mesh is left out whole, not clipped.
    if (a && b) Gui::line(*a, *b, color, thickness);
  };
  const Object* chosen = selected();
  // Kept outside the loop so that buildShape() can reuse its arrays from one collider to the next.
  Shape2D shape;
  for (const Collider2D* c : engine_.scene().findAll<Collider2D>()) {
    if (!c->enabled()) continue;
    c->buildShape(shape);
    const Affine2 frame = c->worldFrame();
    const bool mine = &c->object() == chosen;
    // Selection wins over the trigger colour, so a selected trigger is white.
    const Color color = mine ? kSelected : c->isTrigger ? kTrigger : kSolid;
    const float thickness = mine ? 2.0f : 1.0f;
    const auto path = [&](const std::vector<Vec2>& points, bool closed) {
      // Written as i + 1 < size because size - 1 would wrap round for an empty path.
      for (std::size_t i = 0; i + 1 < points.size(); ++i)
        line(frame.apply(points[i]), frame.apply(points[i + 1]), color, thickness);
      // Two points need no closing line: it would retrace the first.
      if (closed && points.size() > 2) line(frame.apply(points.back()), frame.apply(points.front()), color, thickness);
    };
    switch (shape.kind) {
      case Shape2DKind::Box: {
        // Half the size to each side of the offset: size (2, 4) gives corners at 1 across and 2 up
        // or down from it.
        const Vec2 h = shape.size * 0.5f, o = shape.offset;
        path({o + Vec2(-h.x, -h.y), o + Vec2(h.x, -h.y), o + Vec2(h.x, h.y), o + Vec2(-h.x, h.y)}, true);
        break;
      }
      case Shape2DKind::Circle: {
        std::vector<Vec2> ring;
        // The circle is drawn as 24 straight pieces, 15 degrees apart.
        for (int i = 0; i < 24; ++i) {
          const float a = static_cast<float>(i) * 6.2831853f / 24.0f;
          ring.push_back(shape.offset + Vec2(std::cos(a), std::sin(a)) * shape.radius);
        }
        path(ring, true);
        break;
      }
      case Shape2DKind::Polygon:
        for (std::size_t l = 0; l < shape.loopStarts.size(); ++l) {
          // A loop ends where the next starts, and the last at the end of the points: starts 0 and
          // 4 with 7 points give 0 to 3 and 4 to 6.
          const std::size_t end = l + 1 < shape.loopStarts.size() ? shape.loopStarts[l + 1] : shape.points.size();
          path(std::vector<Vec2>(shape.points.begin() + shape.loopStarts[l], shape.points.begin() + end), true);
        }
        break;
      case Shape2DKind::EdgeChain: path(shape.points, shape.closed); break;
    }
  }
  const CastLog2D& casts = Physics2D::castLog(engine_);
  // A log left from an earlier frame is not drawn.
  if (casts.frame == engine_.time().frame)
    for (const CastRecord2D& cast : casts.casts)
      line(cast.from, cast.to, cast.hit ? kCastHit : kCastMiss, cast.hit ? 2.0f : 1.0f);
}

}  // namespace pl
