/*
 * Owns the objects of a scene in one flat list and takes them from construction through the frame
 * steps to destruction. New objects carry constructing_, which hides them from the find functions
 * until finishConstruction() reveals the whole tree and then wakes its components. Copies are
 * built in two passes, first the tree and then the fields, so references can be remapped.
 * destroy() marks and queues; freeDestroyed() later runs the disable and destruction steps and
 * frees the memory. Frame steps work on lists fixed beforehand, because a step may add, disable or
 * destroy components. A template store skips waking and frame steps.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace pl {

Scene::Scene(Engine& engine, bool isTemplateStore) : engine_(&engine), templateStore_(isTemplateStore) {}

Scene::~Scene() {
  // Free children before parents so no object outlives the tree it points into.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    // The routine scheduler is reached through the engine and keeps bare owner pointers, so a
    // component's routines must be stopped before the component is freed. No disable or
    // destruction step is called on this path.
    for (auto& c : (*it)->components_) engine_->routines().stopAll(c.get());
  }
  objects_.clear();
}

Object* Scene::createObject(std::string name, Object* parent) {
  Object* o = constructObject(std::move(name), parent);
  finishConstruction({o});
  return o;
}

// The new object is owned by objects_; parent and child links are plain pointers, which stay valid
// when the list grows. The caller must follow with finishConstruction() or discardConstruction(),
// or the object stays hidden from the find functions.
Object* Scene::constructObject(std::string name, Object* parent) {
  objects_.push_back(std::unique_ptr<Object>(new Object(*this, nextId_++, std::move(name))));
  Object* o = objects_.back().get();
  o->constructing_ = true;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  return o;
}

void Scene::finishConstruction(const std::vector<Object*>& roots) {
  std::vector<Object*> all;
  // Pushing in reverse makes the stack yield parents before children and siblings in their own
  // order: a root A with children B and C gives A, B, C.
  std::vector<Object*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    all.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  // Every object of the new trees is visible before the first wake-up runs.
  for (Object* o : all) o->constructing_ = false;
  if (templateStore_) return;
  // The loop goes by index and reads the size again each time, because waking a component may add
  // another to the same object. That one is then synced too.
  for (Object* o : all)
    for (std::size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->syncState();
}

namespace {

// Swaps a reference to an original for its counterpart in the copy. A target outside the copied
// tree, or null, has no entry and comes back unchanged. The map is held by reference and must
// outlive this object.
class TreeRemap : public CopyContext {
 public:
  explicit TreeRemap(const std::vector<std::pair<const Tracked*, Tracked*>>& map) : map_(map) {}
  Tracked* remap(Tracked* target) override {
    for (const auto& [from, to] : map_)
      if (from == target) return to;
    return target;
  }

 private:
  const std::vector<std::pair<const Tracked*, Tracked*>>& map_;
};

}  // namespace

// Builds the objects and bare components of a copy, parents first, and records each object pair in
// map. Field values are left to copyWithFields(), since a field may point to an object that has
// not been copied yet.
Object* Scene::copyTree(const Object& original, Object* parent, std::vector<std::pair<const Object*, Object*>>& map) {
  Object* copy = constructObject(original.name_, parent);
  copy->tag_ = original.tag_;
  copy->activeSelf_ = original.activeSelf_;
  copy->localPosition_ = original.localPosition_;
  copy->localRotation_ = original.localRotation_;
  copy->localScale_ = original.localScale_;
  copy->source_ = original.source_;
  map.emplace_back(&original, copy);
  for (const auto& c : original.components_) {
    const TypeInfo& type = c->typeInfo();
    if (!type.create) {
      warn("cannot copy component " + type.name + " of '" + original.name_ + "': its type cannot be created");
      continue;
    }
    auto made = type.create();
    made->object_ = copy;
    made->enabled_ = c->enabled_;
    made->source_ = c->source_;
    copy->components_.push_back(std::move(made));
  }
  for (const Object* child : original.children_) copyTree(*child, copy, map);
  return copy;
}

Object* Scene::copyWithFields(const Object& original) {
  std::vector<std::pair<const Object*, Object*>> objects;
  // The root is built without a parent and the callers attach it afterwards. If it were attached
  // first, a copy placed under its own original would appear among the children being copied and
  // be copied in turn.
  Object* root = copyTree(original, nullptr, objects);

  // Objects and components share one map, because a field may refer to either kind.
  std::vector<std::pair<const Tracked*, Tracked*>> map;
  for (const auto& [from, to] : objects) {
    map.emplace_back(from, to);
    for (std::size_t i = 0; i < from->components_.size() && i < to->components_.size(); ++i)
      map.emplace_back(from->components_[i].get(), to->components_[i].get());
  }
  TreeRemap remap(map);
  // Runtime state (internal fields) starts fresh in the copy, as a newly made component would.
  for (const auto& [from, to] : objects)
    for (std::size_t i = 0; i < from->components_.size() && i < to->components_.size(); ++i) {
      const Component& src = *from->components_[i];
      Component& dst = *to->components_[i];
      for (const FieldInfo& f : src.typeInfo().fields)
        if (!f.internal) f.copy(src.reflectedSelf(), dst.reflectedSelf(), remap);
    }
  return root;
}

// Leaves constructing_ set throughout the copy, so a loader can still change it, and then wake or
// discard it together with other trees.
Object* Scene::constructCopy(const Object& original, Object* parent) {
  Object* root = copyWithFields(original);
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  }
  return root;
}

void Scene::discardConstruction(const std::vector<Object*>& roots) {
  std::unordered_set<const Object*> doomed;
  for (Object* r : roots) {
    std::vector<Object*> stack{r};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      doomed.insert(o);
      for (Object* c : o->children_) stack.push_back(c);
    }
    // Only the root needs unlinking: its parent may survive and would keep a dangling child
    // pointer, while the links below it vanish with the tree.
    if (r->parent_) {
      auto& siblings = r->parent_->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), r), siblings.end());
    }
  }
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [&](const std::unique_ptr<Object>& o) { return doomed.count(o.get()) != 0; }),
                 objects_.end());
}

Object* Scene::instantiate(const Object& original, Object* parent) {
  Object* root = copyWithFields(original);
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  }
  // Waking comes after the parent link is set, so components already see their place in the tree.
  finishConstruction({root});
  return root;
}

Object* Scene::instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent) {
  Object* root = copyWithFields(original);
  if (parent) {
    root->parent_ = parent;
    parent->children_.push_back(root);
  }
  // Placed before it wakes, so wake-up sees the final pose.
  root->setPosition(position);
  root->setRotation(rotation);
  finishConstruction({root});
  return root;
}

// Marks the whole tree at once but queues only its root. The mark makes a second call do nothing,
// also for a child whose parent was destroyed before. If the child went first, both are queued and
// freeDestroyed() sorts that out.
void Scene::destroy(Object* object) {
  if (!object || object->destroyed_) return;
  std::vector<Object*> stack{object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroyed_ = true;
    for (auto& c : o->components_) c->destroyed_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  pendingObjects_.push_back(object);
}

void Scene::destroy(Component* component) {
  if (!component || component->destroyed_) return;
  component->destroyed_ = true;
  pendingComponents_.push_back(component);
}

Object* Scene::findWithTag(const std::string& tag) const {
  for (const auto& o : objects_)
    if (queryable(*o) && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<Object*> Scene::findAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  for (const auto& o : objects_)
    if (queryable(*o) && o->tag_ == tag) out.push_back(o.get());
  return out;
}

// For "Root/Child/Leaf" the first part is "Root" and the rest, "Child/Leaf", goes to that object's
// own find(). Without a slash, substr() takes the whole path. Only the first root of the name is
// tried, even if the rest of the path is not found below it.
Object* Scene::find(const std::string& path) const {
  const std::size_t slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  for (const auto& o : objects_)
    if (!o->parent_ && o->name_ == rootName && !o->constructing_)
      return slash == std::string::npos ? o.get() : o->find(path.substr(slash + 1));
  return nullptr;
}

Object* Scene::findByName(const std::string& name) const {
  for (const auto& o : objects_)
    if (o->name_ == name && !o->constructing_) return o.get();
  return nullptr;
}

// Unlike the find functions, this also returns roots still under construction and those already
// marked as destroyed.
std::vector<Object*> Scene::roots() const {
  std::vector<Object*> out;
  for (const auto& o : objects_)
    if (!o->parent_) out.push_back(o.get());
  return out;
}

// Catches a std::exception here so that one failing component does not keep the others in the list
// from running.
void Scene::runStep(Component* c, const char* stepName, void (Component::*step)()) {
  try {
    (c->*step)();
  } catch (const std::exception& e) {
    warn(std::string(stepName) + " of " + c->typeName() + " on '" + c->object().name() + "' failed: " + e.what());
  }
}

void Scene::runCreationSteps() {
  if (templateStore_) return;
  scratch_.clear();
  for (const auto& o : objects_) {
    if (!queryable(*o)) continue;
    for (const auto& c : o->components_)
      if (!c->created_ && c->enabled_ && c->woken_) scratch_.push_back(c.get());
  }
  // Components added by these creation steps wait for the next frame.
  const std::vector<Component*> due = scratch_;
  for (Component* c : due) {
    // Tested again because an earlier step in this loop may have disabled or destroyed the
    // component.
    if (c->created_ || !c->isActiveAndEnabled()) continue;
    // Set before the step runs, so a creation step that throws is not tried again next frame.
    c->created_ = true;
    runStep(c, "creation", &Component::create);
  }
}

void Scene::collectSteppable(std::vector<Component*>& out) const {
  out.clear();
  for (const auto& o : objects_) {
    if (!queryable(*o)) continue;
    // Requiring created_ ensures that no component is updated before its creation step has been
    // run.
    for (const auto& c : o->components_)
      if (c->created_ && c->enabled_) out.push_back(c.get());
  }
}

void Scene::runUpdates() {
  if (templateStore_) return;
  collectSteppable(scratch_);
  const std::vector<Component*> due = scratch_;
  for (Component* c : due)
    if (c->isActiveAndEnabled()) runStep(c, "update", &Component::update);
}

void Scene::runLateUpdates() {
  if (templateStore_) return;
  // Collected afresh, so that a component enabled or disabled during the updates is treated
  // accordingly.
  collectSteppable(scratch_);
  const std::vector<Component*> due = scratch_;
  for (Component* c : due)
    if (c->isActiveAndEnabled()) runStep(c, "late update", &Component::lateUpdate);
}

// Lists the root first and parents before their children, but siblings from last to first: A with
// children B and C gives A, C, B.
std::vector<Object*> Scene::treeOf(Object* root) {
  std::vector<Object*> tree;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    tree.push_back(o);
    for (Object* c : o->children_) stack.push_back(c);
  }
  return tree;
}

// Runs the closing steps while the whole tree still exists. Each flag is cleared before its step,
// so the step runs once even if it throws, and a component that never woke gets no onDestroy().
void Scene::notifyDestruction(const std::vector<Object*>& tree) {
  for (Object* o : tree)
    for (auto& c : o->components_) {
      engine_->routines().stopAll(c.get());
      if (c->notifiedEnabled_) {
        c->notifiedEnabled_ = false;
        runStep(c.get(), "disable", &Component::onDisable);
      }
      if (c->woken_) {
        c->woken_ = false;  // notified once, even if the tree is visited again
        runStep(c.get(), "destruction", &Component::onDestroy);
      }
      engine_->routines().stopAll(c.get());  // onDestroy may have started one
    }
}

void Scene::freeNow(Object* root, const std::vector<Object*>& tree) {
  if (root->parent_) {
    auto& siblings = root->parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), root), siblings.end());
    root->parent_ = nullptr;
  }
  std::unordered_set<const Object*> doomed(tree.begin(), tree.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [&](const std::unique_ptr<Object>& o) { return doomed.count(o.get()) != 0; }),
                 objects_.end());
}

void Scene::freeDestroyed() {
  // Destruction steps may destroy more; repeat until nothing is pending.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    std::vector<Component*> comps;
    // Swapped out so that steps can queue further components without disturbing this loop; those
    // are handled in the next round.
    comps.swap(pendingComponents_);
    for (Component* c : comps) {
      Object& o = *c->object_;
      if (std::find_if(pendingObjects_.begin(), pendingObjects_.end(), [&](Object* p) { return p == &o; }) !=
          pendingObjects_.end())
        continue;  // freed with its object below
      // A component whose object or any ancestor is pending is left to that tree, which notifies
      // and frees it. pendingObjects_ has not been swapped yet, so an object destroyed by an
      // earlier step of this loop counts as well.
      bool objectGone = false;
      for (Object* p = &o; p; p = p->parent_)
        if (std::find(pendingObjects_.begin(), pendingObjects_.end(), p) != pendingObjects_.end()) objectGone = true;
      if (objectGone) continue;
      engine_->routines().stopAll(c);
      if (c->notifiedEnabled_) {
        c->notifiedEnabled_ = false;
        runStep(c, "disable", &Component::onDisable);
      }
      if (c->woken_) runStep(c, "destruction", &Component::onDestroy);
      engine_->routines().stopAll(c);
      auto& list = o.components_;
      list.erase(
          std::remove_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& u) { return u.get() == c; }),
          list.end());
    }
    std::vector<Object*> objs;
    objs.swap(pendingObjects_);
    // A root whose ancestor is also pending is freed with that ancestor.
    std::unordered_set<const Object*> pending(objs.begin(), objs.end());
    std::vector<std::pair<Object*, std::vector<Object*>>> trees;
    for (Object* o : objs) {
      // With a parent P and its child C both queued, only P gets a tree, which already contains C.
      // Listing C as well would touch it after P's tree was freed.
      bool underPending = false;
      for (Object* p = o->parent_; p; p = p->parent_)
        if (pending.count(p)) underPending = true;
      if (!underPending) trees.emplace_back(o, treeOf(o));
    }
    // Every tree hears of its end before any is freed: a component's disable step may still need
    // objects of another tree destroyed with it (a manager joining workers that read generators).
    for (const auto& [root, tree] : trees) notifyDestruction(tree);
    for (const auto& [root, tree] : trees) freeNow(root, tree);
  }
}

// Looks at keep_ on roots only, so a child follows its root. Freeing happens at once and includes
// whatever was already queued, even below a survivor.
void Scene::clear(bool keepSurvivors) {
  for (Object* root : roots())
    if (!(keepSurvivors && root->keep_)) destroy(root);
  freeDestroyed();
}

}  // namespace pl
