#pragma once
// [SECTION] Components and their steps
// Behaviour lives in components attached to objects. Each frame the host calls, in order:
//   create()      once, at the start of the first frame in which the component is enabled on an
//                 active object (a component added or copied during a frame waits for the next);
//   update()      every frame, for created, enabled components on active objects;
//   routines      resumed (see Routine.h);
//   lateUpdate()  every frame, after every update().
// wake() runs when the object is loaded or copied (or first activated), before anything else
// sees it; onEnable()/onDisable() when the component's effective state changes; onDestroy()
// when the object or component is freed at the end of the frame it was destroyed in.
//
// Every component class starts with PL_COMPONENT(Name) and has a static describe() (Reflection.h).
#include <memory>
#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/SourceSpot.h"

namespace pl {

class Engine;
class Object;
class Scene;
class SceneCheck;

#define PL_COMPONENT(T)                                                             \
 public:                                                                            \
  static constexpr const char* kTypeName = #T;                                      \
  const ::pl::TypeInfo& typeInfo() const override { return ::pl::typeInfoOf<T>(); } \
  void* reflectedSelf() override { return this; }                                   \
  const void* reflectedSelf() const override { return this; }                       \
                                                                                    \
 private:

class Component : public Tracked {
 public:
  ~Component() override = default;

  virtual const TypeInfo& typeInfo() const = 0;
  // Address of the most-derived object, which the reflected accessors expect.
  virtual void* reflectedSelf() = 0;
  virtual const void* reflectedSelf() const = 0;
  const std::string& typeName() const { return typeInfo().name; }

  Object& object() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isCreated() const { return created_; }
  bool isDestroyed() const { return destroyed_; }

  // Routines owned by this component.
  RoutineState* startRoutine(Routine routine);
  void stopRoutine(RoutineState* routine);
  void stopAllRoutines();
  static WaitNextFrame nextFrame() { return {}; }
  static WaitSeconds seconds(float s) { return {s}; }
  static WaitUntil until(std::function<bool()> condition) { return {std::move(condition)}; }

  // Shorthands for the services every component uses.
  float dt() const;
  float clock() const;

  // Calls a bound operation by name; false when this type has none of that name.
  bool invoke(const std::string& operation, const std::any& argument = {});

  // Reports what in this component's data loads without an error but will not work (a
  // checkpoint without a collider, a label outside a canvas); see SceneCheck.h. Runs on loaded
  // objects before their first frame, so it reads fields as scene data set them.
  virtual void check(SceneCheck& /*check*/) const {}

  // Where scene data gave this component, or one of its fields (the component's own spot when
  // data did not give that field); unknown for components made by code.
  SourceSpot source(const std::string& field = {}) const {
    if (!source_) return {};
    return field.empty() ? source_->at : source_->field(field);
  }
  const std::shared_ptr<const ComponentSource>& sourceInfo() const { return source_; }
  void setSource(std::shared_ptr<const ComponentSource> source) { source_ = std::move(source); }

 protected:
  Component() = default;

  virtual void wake() {}
  virtual void create() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class Object;
  friend class Scene;
  friend class Engine;

  // Brings wake/enable/disable notifications in line with the object's and own state.
  void syncState();

  Object* object_ = nullptr;
  bool enabled_ = true;
  bool woken_ = false;
  bool created_ = false;
  bool notifiedEnabled_ = false;
  bool destroyed_ = false;
  std::shared_ptr<const ComponentSource> source_;  // shared with the copies made from this one
};

}  // namespace pl
