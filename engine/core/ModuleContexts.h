#pragma once
// The state of a host module (the renderer, the UI, the 2D casts) that belongs to one Engine.
// A module keeps everything it used to hold between calls in one context struct and asks the
// engine for it by type: the first request makes it, and the engine destroys the contexts after
// its scene, newest first, so a context may use one made before it. Like the context object of an
// immediate-mode UI library, this keeps two engines in one process from sharing anything.
#include <cstddef>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace pl {

class ModuleContexts {
 public:
  ModuleContexts() = default;
  ModuleContexts(const ModuleContexts&) = delete;
  ModuleContexts& operator=(const ModuleContexts&) = delete;
  ~ModuleContexts() { clear(); }

  // The engine's T, made with T() on first use.
  template <class T>
  T& get() {
    if (T* found = find<T>()) return *found;
    auto made = std::make_unique<T>();
    T& ref = *made;
    entries_.push_back(
        Entry{std::type_index(typeid(T)), Holder(made.release(), [](void* p) { delete static_cast<T*>(p); })});
    return ref;
  }

  // The engine's T if it was made, else null.
  template <class T>
  T* find() const {
    for (const Entry& e : entries_)
      if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.object.get());
    return nullptr;
  }

  std::size_t size() const { return entries_.size(); }

  // Destroys the contexts, newest first. A context is still found while it is destroyed, so what
  // its members free on the way can reach the members declared before them (the renderer's GPU
  // objects reach its GL).
  void clear() {
    while (!entries_.empty()) {
      // By index: a context made while another goes (a late request) is appended, then cleared too.
      const std::size_t last = entries_.size() - 1;
      const auto destroy = entries_[last].object.get_deleter();
      destroy(entries_[last].object.get());
      entries_[last].object.release();
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(last));
    }
  }

 private:
  using Holder = std::unique_ptr<void, void (*)(void*)>;
  struct Entry {
    std::type_index type;
    Holder object;
  };
  std::vector<Entry> entries_;
};

}  // namespace pl
