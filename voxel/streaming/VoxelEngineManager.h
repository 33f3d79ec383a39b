#pragma once
// [SECTION] The chunk streaming manager
// A host component that keeps the terrain loaded around a moving target. Every frame, after all
// per-frame steps (its late step), it
//   1. queues missing chunks near the target by distance, scanning one of 8 interleaved
//      vertical layers of a box around the target's chunk (UpdateLoadingQueue);
//   2. unloads chunks beyond loadDistance * unloadDistanceModifier, sparing one chunk layer in
//      32 each frame (CheckUnloadChunks);
//   3. starts loads from the queue while fewer workers run than maxThreads minus a fifth of the
//      pending mesh requests, and while fewer worker threads are alive than the host allows
//      (MaxWorkersAlive; LoadChunksFromQueue);
//   4. meshes ready chunks while the frame rate's surplus over targetFPS lasts, at least one
//      (MeshChunksFromQueue).
// Distances scale vertical differences by yDistanceModifier. The render objects of its chunks
// are children of its object. It quits on Escape. Its debug overlay (counters and one button per
// terrain generator) is drawn by the manager that scene data makes (overlay/, which needs the
// host's UI); here are the overlay's lines, buttons and what a press does.
//
// Threads: everything here runs on the main thread except the workers (ChunkWorker.h), which
// generate one chunk each with the generator that was active when its load started (handed to
// them with the load). No locks are taken.
//
// Which frame each step of a load runs in (LoadChunkThreaded):
//   frame N (inside LoadChunksFromQueue): chunk from the pool, set up, bounds checked; either
//     flooded and finished at once, or a worker starts and the routine waits;
//   each later frame, when the host resumes routines (before the late step): finished if the
//     worker's done flag is seen, else it waits again.
// Finishing links the chunk to its neighbours and puts it in the chunk map.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/storage/Chunk.h"
#include "voxel/storage/ObjectPool.h"
#include "voxel/storage/Vector3i.h"
#include "voxel/streaming/ChunkQueue.h"
#include "voxel/streaming/ChunkWorker.h"

namespace VoxelEngine {

class TerrainGeneratorBase;

class VoxelEngineManager : public pl::Component {
  PL_COMPONENT(VoxelEngineManager)
 public:
  static constexpr std::int32_t CHUNK_POOL_SIZE = 128;
  static void describe(pl::Describe<VoxelEngineManager>& d);

  VoxelEngineManager();
  ~VoxelEngineManager() override;
  VoxelEngineManager(const VoxelEngineManager&) = delete;
  VoxelEngineManager& operator=(const VoxelEngineManager&) = delete;

  // [SECTION] Settings (scene data)
  // The active generator: loads start with it (a worker gets it with its load) and meshes take
  // their colours from it. Scene data sets it through the field "terrainGenerator"
  // (terrainGeneratorRef).
  std::atomic<TerrainGeneratorBase*> terrainGenerator{nullptr};
  pl::Ref<TerrainGeneratorBase> terrainGeneratorRef;
  // The streaming target; without one nothing streams (chunks load only through LoadChunk).
  pl::Ref<pl::Object> targetTransform;
  float loadDistance = 400.0f;
  float unloadDistanceModifier = 1.2f;
  float yDistanceModifier = 1.5f;
  std::int32_t maxThreads = 8;
  float targetFPS = 100.0f;
  // The material of every chunk render object. After each late-frame pass the manager sets its
  // fog from loadDistance, yDistanceModifier and the target (ApplyFog).
  pl::AssetRef<pl::Material> meshMaterial;
  // Above 0, each chunk is meshed at half resolution too (FarMesh.h), and cameras at least this
  // far from a chunk draw that mesh instead. Drawing only: what loads and when stays the same.
  float farMeshDistance = 0.0f;
  // Above 0, each chunk's mesh is also kept with its flat faces of one colour merged
  // (MergedFaces.h), drawn from this distance on (up to farMeshDistance).
  float midMeshDistance = 0.0f;
  bool showDebugInfo = true;
  // The light of the five surface generators, and the one the caves use instead.
  pl::Ref<pl::Light> directionalLight;
  pl::Ref<pl::Light> cameraLight;

  // [SECTION] State (dumped, never read from scene data)
  std::int32_t yLoadTick = -1;
  std::int32_t unloadTick = 0;
  std::int32_t threadCount = 0;
  std::int32_t meshesLastFrame = 0;
  std::int32_t updateTimerLastFrame = 0;
  float averageFPS = 0.0f;
  float deltaTimeFPS = 0.0f;

  // Replaces the active generator (the overlay's buttons do this).
  void SetTerrainGenerator(TerrainGeneratorBase* generator);
  // The parent of the render objects: this component's object, or none outside a scene.
  pl::Object* ParentObject() const { return owner_; }

  // Idle chunks, shared by all managers of the current engine (TerrainPools.h).
  static ObjectPool<Chunk>& chunkPool();

  Chunk* GetChunk(const Vector3i& chunkPos) const;
  // Throws std::out_of_range when no chunk is loaded there.
  Chunk& GetChunkUnsafe(const Vector3i& chunkPos) const;
  void QueueChunkMeshing(const Vector3i& chunkPos) { chunkMeshQueue.push_back(chunkPos); }
  // Meshes the chunk (if its mesh is out of date) with this manager's mesher context, colours
  // (the active generator) and render-object parent and material.
  void MeshChunk(Chunk& chunk);

  // Loads a chunk on the calling thread: bounds check or generation, links, then into the map.
  // Does nothing when the position is already loaded. A position waiting in the queue leaves
  // it; one a worker is generating is finished from that worker's result (waited for) instead
  // of being generated twice. A generator that throws leaves the chunk
  // empty (see FailedGeneration).
  Chunk* LoadChunk(const Vector3i& chunkPos);
  // The threaded load, as a routine of this component (see the header comment).
  // load is shared with the worker; the caller keeps it to finish the load early (LoadChunk).
  pl::Routine LoadChunkThreaded(Vector3i chunkPos, std::shared_ptr<ChunkLoad> load);
  void UnloadChunk(Chunk& chunk);
  // Abandons every load in flight (its worker runs on; its chunk is discarded), unloads every
  // chunk and empties both queues.
  void UnloadAllChunks();
  // UnloadAllChunks, target to (0, 50, 0), and the camera light on instead of the directional
  // light when useCameraLight (only when both lights are set).
  void ResetAll(bool useCameraLight);
  float ScaledTargetDistanceSq(const pl::Vec3& realPos) const;

  // [SECTION] The late-frame pass, step by step (lateUpdate runs all four and times them)
  void LateFramePass();
  // The mesh material's fog (the terrain shader): distance fog from 0.4 * loadDistance to
  // loadDistance, and the loaded region's edge (the target, loadDistance, yDistanceModifier) for
  // the edge fog, off without a target. Drawing only: nothing streams differently.
  void ApplyFog();
  void UpdateLoadingQueue();
  void CheckUnloadChunks();
  void LoadChunksFromQueue();
  void MeshChunksFromQueue();
  // Meshes every queued chunk that can be meshed, in queue order, ignoring the budget; returns
  // how many (tools and tests).
  std::int32_t MeshQueuedChunks();

  // Derived values of the passes.
  // R: half the scan box in chunks; negative for a loadDistance of 15 or less (nothing loads).
  std::int32_t ScanRadius() const;
  // Y: half the scan box's height in chunks.
  std::int32_t ScanHalfHeight() const;
  // The target's chunk (halves to even, then an arithmetic shift).
  Vector3i TargetChunk() const;
  // Workers allowed now: maxThreads less one per five pending mesh requests, halves to even.
  std::int32_t ThreadLimit() const;
  // Worker threads allowed alive at once, abandoned and finishing ones included: no bound of its
  // own (a reset's abandoned workers run on beside the new loads), but when the host holds its
  // components to workerThreadLimit threads (a web page's fixed worker pool), the smaller of that
  // and maxThreads.
  std::size_t MaxWorkersAlive() const;
  // Milliseconds of meshing allowed this frame: the frame rate's surplus over targetFPS.
  std::int32_t MeshBudgetMs() const;

  // The overlay's counters, one line each, in order ("Pooled Chunks: 3" ...).
  std::vector<std::string> DebugLines() const;
  // "{0:0.0}": one digit after the point, halves away from zero.
  static std::string FormatOneDecimal(double value);
  // The overlay's buttons: the text, the generator's class name and the light flag.
  struct GeneratorButton {
    const char* text;
    const char* generatorClass;
    bool useCameraLight;
  };
  static const std::vector<GeneratorButton>& GeneratorButtons();
  // What a button press does: the first active generator of that class, then ResetAll.
  void SelectGenerator(const GeneratorButton& button);

  const std::unordered_map<Vector3i, std::shared_ptr<Chunk>>& chunks() const { return chunkMap; }
  const std::deque<Vector3i>& meshQueue() const { return chunkMeshQueue; }
  const ChunkQueue& loadQueue() const { return chunkQueue; }
  // Loads whose routine is running (their positions are still in the queue's set).
  std::size_t LoadsInFlight() const { return inFlight_.size(); }
  // Worker threads not yet joined, abandoned ones included.
  std::size_t WorkersAlive() const { return workers_.Alive(); }
  // Waits for every worker of this manager, abandoned ones included.
  void JoinWorkers() { workers_.JoinAll(); }
  const std::string& lastGenerationError() const { return lastGenerationError_; }

 protected:
  void wake() override;
  void create() override;
  void update() override;
  void lateUpdate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  // Ends the load of a chunk whose generator threw: the chunk is left empty, so the position is
  // not retried until it is unloaded and found again; the message goes to standard error and
  // to lastGenerationError.
  void FailedGeneration(Chunk& chunk, std::exception_ptr error);
  void FinishLoad(std::shared_ptr<Chunk> chunk, const Vector3i& chunkPos);
  // The generator loads start with; throws std::logic_error when there is none.
  const TerrainGeneratorBase* ActiveGenerator() const;
  // Finishes the threaded load at chunkPos on the calling thread, if there is one.
  Chunk* FinishInFlightLoad(const Vector3i& chunkPos);
  // Joins ended workers every frame; when the host cancels it (the object is deactivated or its
  // scene freed) it waits for all of them, so no worker outlives the generators it reads.
  pl::Routine WatchWorkers();
  void StartWatch();

  pl::Object* owner_ = nullptr;
  ChunkMap chunkMap;
  ChunkQueue chunkQueue;
  ChunkMeshQueue chunkMeshQueue;
  std::vector<std::shared_ptr<Chunk>> chunkUnloadStack;
  // Running load routines by position, to stop them without stopping the watch.
  struct InFlightLoad {
    pl::RoutineState* routine = nullptr;
    std::shared_ptr<ChunkLoad> load;
  };
  std::unordered_map<Vector3i, InFlightLoad> inFlight_;
  ChunkWorkers workers_;
  pl::RoutineState* watch_ = nullptr;
  std::string lastGenerationError_;
  std::uint64_t passStart_ = 0;  // steady clock of the late pass's start, nanoseconds
};

}  // namespace VoxelEngine
