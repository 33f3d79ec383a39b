/*
 * Keeps a bounded, sorted list of positions to load, with hashSet beside it for membership.
 * Enqueue inserts by binary search and evicts from the back when full, and Dequeue takes from the
 * front.
 */
#include "voxel/streaming/ChunkQueue.h"

#include <algorithm>
#include <cmath>

namespace VoxelEngine {

ChunkQueue::ChunkQueue() { items.reserve(MAX_QUEUE_SIZE); }

void ChunkQueue::Enqueue(float distance, const Vector3i& pos) {
  // NaN has no place in an ordering and would upset the binary search.
  if (std::isnan(distance)) return;
  const ChunkQueueItem item{distance, pos};
  if (items.empty()) {
    items.push_back(item);
  } else {
    if (items.size() >= static_cast<std::size_t>(MAX_QUEUE_SIZE)) {
      if (items.back().distance < distance) return;
      // The entry at the last allowed index gives way; an equal distance replaces it.
      const std::size_t last = MAX_QUEUE_SIZE - 1;
      hashSet.erase(items[last].pos);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(last));
    }
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(items.size()) - 1;
    std::int32_t index = -1;
    while (lo <= hi) {
      const std::int32_t mid = lo + ((hi - lo) >> 1);
      const int c = items[static_cast<std::size_t>(mid)].CompareTo(item);
      if (c == 0) {
        index = mid;
        break;
      }
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // Without an equal entry, lo is the insertion point. Among entries ordered 10, 20, 30, a new
    // 25 moves lo to 2 and lands before 30.
    if (index < 0) index = lo;
    items.insert(items.begin() + index, item);
  }
  hashSet.insert(pos);
}

bool ChunkQueue::Dequeue(Vector3i& pos) {
  if (items.empty()) {
    pos = Vector3i::zero;
    return false;
  }
  pos = items.front().pos;
  items.erase(items.begin());
  return true;
}

void ChunkQueue::Discard(const Vector3i& pos) {
  if (hashSet.erase(pos) == 0) return;
  const auto it = std::find_if(items.begin(), items.end(), [&pos](const ChunkQueueItem& i) { return i.pos == pos; });
  // Dequeue leaves the position in hashSet, so a member of the set may have no entry here.
  if (it != items.end()) items.erase(it);
}

void ChunkQueue::Clear() {
  items.clear();
  hashSet.clear();
}

}  // namespace VoxelEngine
