#include "voxel/streaming/ChunkWorker.h"

#include <algorithm>
#include <cerrno>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>  // Required for: getpriority, setpriority
#include <sys/syscall.h>   // Required for: SYS_gettid
#include <unistd.h>        // Required for: syscall
#endif

#include "voxel/storage/Chunk.h"

namespace VoxelEngine {

void ChunkWorkers::Start(std::shared_ptr<ChunkLoad> load) {
  auto exited = std::make_shared<std::atomic<bool>>(false);
  Worker w;
  w.exited = exited;
  w.thread = std::thread(&ChunkWorkers::Run, std::move(load), std::move(exited));
  workers_.push_back(std::move(w));
}

void ChunkWorkers::LowerPriority() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // On Linux the nice value belongs to the thread: raising this thread's leaves the main thread
  // (and the rest of the process) at normal priority. Raising it needs no privilege.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, std::min(19, current + WORKER_NICE_INCREMENT));
#endif
}

void ChunkWorkers::Run(std::shared_ptr<ChunkLoad> load, std::shared_ptr<std::atomic<bool>> exited) {
  LowerPriority();
  try {
    load->chunk->GenerateVoxelData(*load->generator);
  } catch (...) { load->error = std::current_exception(); }
  load->done.store(true, std::memory_order_release);
  // An abandoned load's chunk dies here, on the worker, never in the pool.
  load.reset();
  exited->store(true, std::memory_order_release);
}

void ChunkWorkers::Reap() {
  auto ended = [](Worker& w) {
    if (!w.exited->load(std::memory_order_acquire)) return false;
    w.thread.join();  // it has nothing left to do but return
    return true;
  };
  workers_.erase(std::remove_if(workers_.begin(), workers_.end(), ended), workers_.end());
}

void ChunkWorkers::JoinAll() {
  for (Worker& w : workers_)
    if (w.thread.joinable()) w.thread.join();
  workers_.clear();
}

}  // namespace VoxelEngine
