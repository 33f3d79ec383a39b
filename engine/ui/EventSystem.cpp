/*
 * Turns mouse and touch input into down, up, click and hover calls on UI objects. For a hit test,
 * collectUiElements flattens the enabled root canvases into a list in drawing order, and
 * uiObjectAt searches it from the end, so the topmost element wins. press and release then climb
 * from the hit object to one that handles the event. processUiInput drives them once per frame and
 * keeps the presses in progress, the clicked objects and the hovered widget in the engine's
 * UiContext, because a press and its release usually fall in different frames.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiContext.h"
#include "engine/ui/Widgets.h"

namespace pl {
namespace {

// The right and top edges are excluded, so of two elements meeting at x = 100 a point there hits
// just the right-hand one.
bool contains(const FloatRect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Adds an object before its children, which puts children on top. Rectangles are passed down in
// canvas units and become pixels only in the stored element.
void walk(Object& o, Canvas& canvas, const FloatRect& parent, const GroupState& parentGroups, float scale,
          std::vector<UiElement>& out) {
  FloatRect rect = parent;
  if (&o == &canvas.object()) rect = canvas.rect();
  else if (const auto* r = o.getComponent<RectTransform>()) rect = r->placeIn(parent);
  const GroupState groups = applyGroups(parentGroups, o);
  out.push_back(UiElement{
      &o, &canvas, FloatRect{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale}, scale, groups});
  // Skipping an inactive child leaves out its whole subtree.
  for (Object* child : o.children())
    if (child->activeSelf() && !child->isDestroyed()) walk(*child, canvas, rect, groups, scale, out);
}

// An object without such a graphic, like a bare layout parent, lets the pointer through. Opacity
// is not considered.
bool takesPointer(const Object& o) {
  for (const auto& c : o.components())
    if (const auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) return true;
  return false;
}

// The nearest object, from `hit` up to its canvas, with an enabled component handling H.
template <class H>
Object* handlerObject(Object* hit) {
  for (Object* o = hit; o; o = o->parent()) {
    for (const auto& c : o->components())
      if (c->enabled() && dynamic_cast<H*>(c.get())) return o;
    // Checked after the components, so handlers on the root canvas still count but those above it
    // do not.
    if (o->getComponent<Canvas>() && o->getComponent<Canvas>()->isRoot()) break;
  }
  return nullptr;
}

template <class H, class F>
void deliver(Object* target, F&& call) {
  if (!target) return;
  std::vector<Ref<Component>> receivers;  // a handler may add or remove components
  for (const auto& c : target->components())
    if (dynamic_cast<H*>(c.get())) receivers.emplace_back(c.get());
  for (const Ref<Component>& r : receivers) {
    Component* c = r.get();
    // Checked right before the call, since an earlier receiver may have destroyed or disabled this
    // one.
    if (c && !c->isDestroyed() && c->isActiveAndEnabled()) call(*dynamic_cast<H*>(c));
  }
}

using Press = UiContext::Press;

void press(Scene& scene, Press& p, Vec2 at, int touchId) {
  Object* hit = uiObjectAt(scene, at);
  const PointerEvent e{at, touchId, hit};
  p = Press{};
  // Set even when nothing was hit, so the press is tracked until its release.
  p.active = true;
  if (!hit) return;
  Object* down = handlerObject<PointerDownHandler>(hit);
  // The object that took the down also gets the up; without one, the nearest up handler does.
  p.upTarget = down ? down : handlerObject<PointerUpHandler>(hit);
  p.clickTarget = handlerObject<PointerClickHandler>(hit);
  deliver<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.onPointerDown(e); });
}

void release(Scene& scene, Press& p, Vec2 at, int touchId, bool mayClick) {
  if (!p.active) return;
  Object* hit = uiObjectAt(scene, at);
  const PointerEvent e{at, touchId, hit};
  // Goes to the target chosen at the press, even if the pointer has since moved off it.
  deliver<PointerUpHandler>(p.upTarget.get(), [&](PointerUpHandler& h) { h.onPointerUp(e); });
  Object* click = p.clickTarget.get();
  // Pressing a button's label and releasing on its icon still clicks, as both resolve to the same
  // handler object.
  if (mayClick && click && hit && handlerObject<PointerClickHandler>(hit) == click) {
    auto& done = UiContext::of(scene.engine()).pointer.clicked;
    // Two fingers lifting off one button in the same frame click it once.
    if (std::find(done.begin(), done.end(), click) == done.end()) {
      done.push_back(click);
      deliver<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.onPointerClick(e); });
    }
  }
  p = Press{};
}

}  // namespace

void collectUiElements(const Scene& scene, std::vector<UiElement>& out) {
  out.clear();
  std::vector<Canvas*> roots;
  for (Canvas* c : scene.findAll<Canvas>())
    if (c->enabled() && c->isRoot()) roots.push_back(c);
  // The stable sort keeps canvases with equal sortingOrder in the order findAll returned them.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* c : roots) {
    // Groups above the canvas still apply; the canvas's own are applied by the walk.
    const Object* above = c->object().parent();
    walk(c->object(), *c, c->rect(), above ? groupStateOf(*above) : GroupState{}, c->scale(), out);
  }
}

Object* uiObjectAt(const Scene& scene, Vec2 point) {
  // The list is shared by all hit tests of this engine and refilled by each one, so its contents
  // must not be held across calls.
  std::vector<UiElement>& elements = UiContext::of(scene.engine()).hitElements;
  collectUiElements(scene, elements);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->groups.blocksPointer && contains(it->pixels, point) && takesPointer(*it->object)) return it->object;
  return nullptr;
}

bool isPointOverUI(const Engine& engine, Vec2 point) {
  Engine::Scope bound(engine.scene().engine());  // the hit test reads this engine's screen
  return uiObjectAt(engine.scene(), point) != nullptr || Gui::coveredLastFrame(engine, point);
}

bool isPointerOverUI(const Engine& engine) { return isPointOverUI(engine, engine.input().mousePosition()); }

bool isTouchOverUI(const Engine& engine, int touchId) {
  for (const Touch& t : engine.input().touches())
    if (t.id == touchId) return isPointOverUI(engine, t.position);
  return false;
}

void processUiInput(Engine& engine) {
  UiContext::Pointer& s = UiContext::of(engine).pointer;
  const std::uint64_t frame = engine.time().frame;
  if (s.started && s.frame == frame) return;  // once per frame
  // A frame number that went backwards means the time restarted, so old presses and hover are
  // dropped.
  if (frame < s.frame) s = UiContext::Pointer{};
  s.started = true;
  s.frame = frame;
  s.clicked.clear();

  Scene& scene = engine.scene();
  const Input& in = engine.input();
  const Vec2 mouse = in.mousePosition();
  // Both edges in one frame: held afterwards means it was released first, then pressed again.
  if (in.mouseButtonDown() && in.mouseButtonUp() && in.mouseButtonHeld()) {
    release(scene, s.mouse, mouse, -1, true);
    press(scene, s.mouse, mouse, -1);
  } else {
    // Down goes before up, so a tap that starts and ends within one frame still clicks.
    if (in.mouseButtonDown()) press(scene, s.mouse, mouse, -1);
    if (in.mouseButtonUp()) release(scene, s.mouse, mouse, -1, !in.mouseButtonCanceled());
  }

  for (const Touch& t : in.touches()) {
    switch (t.phase) {
      case TouchPhase::Began: press(scene, s.touches[t.id], t.position, t.id); break;
      case TouchPhase::Ended: release(scene, s.touches[t.id], t.position, t.id, true); break;
      // A canceled touch still sends the up, so the pressed object can let go, but no click.
      case TouchPhase::Canceled: release(scene, s.touches[t.id], t.position, t.id, false); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: break;
    }
  }
  // Drops finished touches, along with the empty entries that the indexing above creates for an
  // end without a beginning.
  for (auto it = s.touches.begin(); it != s.touches.end();)
    it = it->second.active ? std::next(it) : s.touches.erase(it);

  // A finger that has lifted leaves no pointer hovering where it tapped.
  Selectable* hovered = nullptr;
  if (Object* hit = (!in.pointerIsTouch() || in.mouseButtonHeld()) ? uiObjectAt(scene, mouse) : nullptr)
    if (Object* o = handlerObject<PointerClickHandler>(hit)) hovered = o->getComponent<Selectable>();
  // The old widget is cleared before the new one is set, so the two are not hovered together.
  if (Selectable* old = s.hovered.get(); old && old != hovered) old->setHovered(false);
  if (hovered) hovered->setHovered(true);
  s.hovered = hovered;
}

}  // namespace pl
