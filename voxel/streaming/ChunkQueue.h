#pragma once
// The bounded queue of chunk positions waiting to load, nearest first, and the set of positions
// that are waiting or being loaded (so a position is never loaded twice). Main thread only.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "voxel/storage/Vector3i.h"

namespace VoxelEngine {

class ChunkQueue {
 public:
  static constexpr std::int32_t MAX_QUEUE_SIZE = 256;

  ChunkQueue();

  // Waiting entries only; dequeued positions still loading are not counted.
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }

  // Inserts in distance order without a duplicate check (callers test Contains first). When the
  // queue is full, a farther distance is dropped and an equal or nearer one evicts the farthest.
  // A NaN distance has no place in the order and is dropped.
  void Enqueue(float distance, const Vector3i& pos);
  // Takes out the nearest entry; its position stays in the set until Remove.
  bool Dequeue(Vector3i& pos);
  void Remove(const Vector3i& pos) { hashSet.erase(pos); }
  // Takes a waiting position out of the queue and the set (it is being loaded another way).
  void Discard(const Vector3i& pos);
  bool Contains(const Vector3i& pos) const { return hashSet.count(pos) != 0; }
  bool IsFull() const { return hashSet.size() >= static_cast<std::size_t>(MAX_QUEUE_SIZE); }
  void Clear();

  // Read-only views for the overlay and tests.
  std::size_t TrackedCount() const { return hashSet.size(); }
  float DistanceAt(std::size_t i) const { return items[i].distance; }
  Vector3i PositionAt(std::size_t i) const { return items[i].pos; }

 private:
  struct ChunkQueueItem {
    float distance;
    Vector3i pos;
    int CompareTo(const ChunkQueueItem& o) const {
      return distance < o.distance ? -1 : (distance > o.distance ? 1 : 0);
    }
  };

  std::vector<ChunkQueueItem> items;
  std::unordered_set<Vector3i> hashSet;
};

}  // namespace VoxelEngine
