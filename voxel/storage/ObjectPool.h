#pragma once
// A bounded last-in-first-out pool that recycles heavy objects (chunks, render objects) instead
// of freeing them. Objects are handed around as shared pointers: a chunk in flight is shared by
// its load routine and its worker thread.
#include <cstdint>
#include <memory>
#include <vector>

namespace VoxelEngine {

template <class T>
class ObjectPool {
 public:
  explicit ObjectPool(std::int32_t poolSize) : poolSize_(poolSize) {
    poolObjects_.reserve(poolSize > 0 ? static_cast<std::size_t>(poolSize) : 0u);
  }

  std::int32_t poolSize() const { return poolSize_; }
  std::int32_t Count() const { return static_cast<std::int32_t>(poolObjects_.size()); }

  // False when the pool is full: nothing is kept and the caller disposes of the object itself.
  bool Add(std::shared_ptr<T> obj) {
    if (Count() >= poolSize_) return false;
    poolObjects_.push_back(std::move(obj));
    return true;
  }

  // The object added last, or a new one when the pool is empty.
  std::shared_ptr<T> Get() {
    if (poolObjects_.empty()) return std::make_shared<T>();
    std::shared_ptr<T> obj = std::move(poolObjects_.back());
    poolObjects_.pop_back();
    return obj;
  }

 private:
  std::int32_t poolSize_;
  std::vector<std::shared_ptr<T>> poolObjects_;  // used as a stack
};

}  // namespace VoxelEngine
