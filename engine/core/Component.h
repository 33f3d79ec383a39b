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
#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace pl {

class Engine;
class Object;
class Scene;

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
};

}  // namespace pl
