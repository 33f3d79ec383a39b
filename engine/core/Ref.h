#pragma once
// Handles to scene objects and components. A Ref tests as absent once its target has been freed
// (at the end of the frame it was destroyed in), so no pointer held across frames can dangle.
#include <memory>
#include <type_traits>

namespace pl {

// Base of everything a Ref can point at: owns the token whose expiry tells Refs the target is gone.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;

  const std::shared_ptr<void>& lifeToken() const { return life_; }

 private:
  std::shared_ptr<void> life_ = std::make_shared<char>(0);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }  // NOLINT: implicit, like a pointer
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {  // NOLINT
    reset(other.get());
  }

  void reset(T* target = nullptr) {
    ptr_ = target;
    if (target) alive_ = tracked(target)->lifeToken();
    else alive_.reset();
  }

  T* get() const { return ptr_ && !alive_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  // True when the Ref was set once but its target is gone (tells "unset" from "destroyed").
  bool expired() const { return ptr_ && alive_.expired(); }

 private:
  template <class U>
  static const Tracked* tracked(U* p) {
    if constexpr (std::is_base_of_v<Tracked, U>) return p;
    else return dynamic_cast<const Tracked*>(p);  // interfaces implemented by components
  }

  T* ptr_ = nullptr;
  std::weak_ptr<void> alive_;
};

}  // namespace pl
