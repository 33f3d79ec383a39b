#pragma once
// Generation workers: one new thread per chunk whose voxels must be generated, at below-normal
// priority. The chunk in flight is shared between its load routine and its worker (ChunkLoad),
// so a load the main thread abandons keeps its chunk alive until the worker lets go of it; the
// chunk is then freed on the worker and never reaches the pool.
//
// Threads: ChunkWorkers is used on the main thread only; the worker body touches only its own
// ChunkLoad (and reads its generator).
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace VoxelEngine {

class Chunk;
class TerrainGeneratorBase;

// One load in flight, shared by the routine and its worker.
struct ChunkLoad {
  std::shared_ptr<Chunk> chunk;
  // The generator that fills it, the manager's active one when the load started. Its owner
  // joins the workers before any generator goes.
  const TerrainGeneratorBase* generator = nullptr;
  // Stored by the worker with release after its last write to the chunk; the routine polls it
  // with acquire, so the voxels, fillType and dirtyMesh are visible once it reads true.
  std::atomic<bool> done{false};
  // What the generator threw, if it did; written before done.
  std::exception_ptr error;
};

class ChunkWorkers {
 public:
  // Linux nice increment of a worker (19 is the lowest priority there is).
  static constexpr int WORKER_NICE_INCREMENT = 5;

  ChunkWorkers() = default;
  ChunkWorkers(const ChunkWorkers&) = delete;
  ChunkWorkers& operator=(const ChunkWorkers&) = delete;
  // Waits for every worker still running.
  ~ChunkWorkers() { JoinAll(); }

  // Starts a new thread that runs load->chunk->GenerateVoxelData(*load->generator) and then
  // sets load->done.
  void Start(std::shared_ptr<ChunkLoad> load);
  // Joins the workers that have ended; those still running are left alone.
  void Reap();
  // Waits for every worker, abandoned ones included.
  void JoinAll();
  // Threads started and not yet joined (abandoned ones included).
  std::size_t Alive() const { return workers_.size(); }

 private:
  struct Worker {
    std::thread thread;
    // Set as the worker's very last step, after it has dropped its share of the load.
    std::shared_ptr<std::atomic<bool>> exited;
  };
  static void Run(std::shared_ptr<ChunkLoad> load, std::shared_ptr<std::atomic<bool>> exited);
  static void LowerPriority();

  std::vector<Worker> workers_;
};

}  // namespace VoxelEngine
