/*
 * Turns positions near the target into loaded, meshed chunks and takes them away again. A position
 * waits in chunkQueue, gets a ChunkLoad that a routine and a worker share, enters chunkMap through
 * FinishLoad, and is meshed from chunkMeshQueue. LoadChunk goes the same way on the calling thread
 * and can take over a load that a worker has begun. The queue's set holds a position from queueing
 * until FinishLoad, so between the set and the map none is started twice. Workers write only to
 * their own load, while the maps, queues and counters belong to the main thread. They read
 * generators that they don't own, so the workers are joined before those can go.
 */
#include "voxel/streaming/VoxelEngineManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "noise/BatchNoise.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/storage/TerrainPools.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"

namespace VoxelEngine {

namespace {

// The steady clock never runs backwards, so the unsigned subtraction of an earlier reading can't
// wrap around.
std::uint64_t NowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Halves to even (the default rounding mode).
std::int32_t RoundEven(float f) { return static_cast<std::int32_t>(std::nearbyint(f)); }

// Takes the first enabled component in the order findAll gives; null when the scene has none that
// is active.
template <class G>
TerrainGeneratorBase* FirstActive(const pl::Scene& scene) {
  for (G* g : scene.findAll<G>())
    if (g->isActiveAndEnabled()) return g;
  return nullptr;
}

}  // namespace

void VoxelEngineManager::describe(pl::Describe<VoxelEngineManager>& d) {
  d.doc(
      "Keeps the terrain loaded around a moving target: queues, generates on workers, meshes and unloads 32³ chunks; quits on Escape");
  // This binds the reference, not the atomic that loads read. wake copies one to the other, so
  // changing the reference alone after that has no effect on loads; SetTerrainGenerator writes
  // both.
  d.field("terrainGenerator", &VoxelEngineManager::terrainGeneratorRef)
      .doc("Generator of new chunks (its overlay button switches generators)");
  // Without a target nothing streams: tools and tests load chunks themselves.
  d.field("targetTransform", &VoxelEngineManager::targetTransform)
      .optional()
      .doc("Object the terrain streams around; none: nothing streams");
  d.field("loadDistance", &VoxelEngineManager::loadDistance)
      .between(0, 512)
      .doc("Chunks nearer than this to the target load; also the fog's far end")
      .unit("voxels");
  d.field("unloadDistanceModifier", &VoxelEngineManager::unloadDistanceModifier)
      .between(1, 8)
      .doc("Chunks beyond loadDistance times this unload");
  d.field("yDistanceModifier", &VoxelEngineManager::yDistanceModifier)
      .between(0.1, 10)
      .doc("Vertical differences count this many times in distances");
  d.field("maxThreads", &VoxelEngineManager::maxThreads)
      .between(1, 64)
      .doc("Most worker loads at once (fewer while meshes are pending)");
  d.field("targetFPS", &VoxelEngineManager::targetFPS)
      .between(1, 1000)
      .doc("Frame rate whose surplus is spent meshing (at least one mesh a frame)")
      .unit("frames/s");
  // Without one the renderer draws with its default material.
  d.field("meshMaterial", &VoxelEngineManager::meshMaterial)
      .optional()
      .doc("Material of the chunk meshes (its fog is set from the distances); none: the renderer's stock one");
  d.field("farMeshDistance", &VoxelEngineManager::farMeshDistance)
      .between(0, 1024)
      .doc("Chunks also get a half-resolution mesh, drawn by cameras at least this far from them; 0: never")
      .unit("voxels");
  d.field("midMeshDistance", &VoxelEngineManager::midMeshDistance)
      .between(0, 1024)
      .doc("Chunks also get their mesh with flat faces of one colour merged, drawn from this far on; 0: never")
      .unit("voxels");
  d.field("showDebugInfo", &VoxelEngineManager::showDebugInfo).doc("The overlay shows its counters");
  // The lights are switched only when both are set.
  d.field("directionalLight", &VoxelEngineManager::directionalLight)
      .optional()
      .doc("Sun light, on unless the camera light is chosen");
  d.field("cameraLight", &VoxelEngineManager::cameraLight)
      .optional()
      .doc("Headlight on the camera, switched with the sun by ResetAll");
  d.field("yLoadTick", &VoxelEngineManager::yLoadTick)
      .internal()
      .doc("Vertical layer of the load scan this frame (one of 8)");
  d.field("unloadTick", &VoxelEngineManager::unloadTick)
      .internal()
      .doc("Chunk layer spared by the unload check this frame (one of 32)");
  d.field("threadCount", &VoxelEngineManager::threadCount).internal().doc("Worker loads running");
  d.field("meshesLastFrame", &VoxelEngineManager::meshesLastFrame).internal().doc("Chunks meshed in the last frame");
  d.field("updateTimerLastFrame", &VoxelEngineManager::updateTimerLastFrame)
      .internal()
      .doc("Time the last frame's streaming took")
      .unit("ms");
  d.field("averageFPS", &VoxelEngineManager::averageFPS).internal().doc("Averaged frame rate").unit("frames/s");
  d.field("deltaTimeFPS", &VoxelEngineManager::deltaTimeFPS)
      .internal()
      .doc("Frame rate of the last frame")
      .unit("frames/s");
  d.op("UnloadAllChunks", &VoxelEngineManager::UnloadAllChunks)
      .doc("Unloads every chunk (loads in flight are abandoned safely)");
  d.op("ResetAll", &VoxelEngineManager::ResetAll)
      .doc(
          "Unloads everything, moves the target to (0, 50, 0) and, given true, lights by the camera light instead of the sun");
}

VoxelEngineManager::VoxelEngineManager() = default;

// Must run before any load or mesh: it caches the object that render objects are parented to and
// publishes the scene's generator in the atomic.
void VoxelEngineManager::wake() {
  owner_ = &object();
  terrainGenerator.store(terrainGeneratorRef.get());
}

void VoxelEngineManager::create() {
  // Starting at the target rate makes the first mesh budget 0 ms, which still allows one mesh a
  // frame.
  averageFPS = targetFPS;
  if (showDebugInfo) { engine().log().write("SIMD Level: " + std::to_string(pl::noise::BatchNoise::SIMDLevel())); }
  ResetAll(false);
  StartWatch();
}

void VoxelEngineManager::onEnable() {
  // Before create has run there is nothing to watch, and create starts the watch itself. This call
  // matters when the component is enabled again after onDisable.
  if (isCreated()) StartWatch();
}

void VoxelEngineManager::onDisable() {
  // The host cancels this component's routines with it: abandon the loads properly (counts and
  // queue) and let no worker run on past this point.
  UnloadAllChunks();
  // Blocks until abandoned workers have finished their chunks too, so disabling can take as long
  // as the slowest generation still running.
  workers_.JoinAll();
}

void VoxelEngineManager::update() {
  // Despite its name this holds a smoothed frame time in seconds, moved a tenth of the way to dt
  // each frame. From 0, a first frame of 0.01 s gives 0.001, a rate of 1000, which lifts an
  // averageFPS of 100 to 145. The average thus starts high and settles over later frames.
  deltaTimeFPS += (dt() - deltaTimeFPS) * 0.1f;
  // Zero-length frames from the start leave no frame time to take a rate from: 1 / 0 would make
  // the average infinite, and the next real frame would turn it into NaN for good.
  if (deltaTimeFPS > 0.0f) averageFPS += (1.0f / deltaTimeFPS - averageFPS) * 0.05f;
  if (engine().input().keyDown(pl::Key::Escape)) engine().app().quit();
}

void VoxelEngineManager::lateUpdate() {
  LateFramePass();
  ApplyFog();
}

// Runs every frame because the target moves and the distances can change. At the default
// loadDistance of 400 the fog runs from 160 to 400. The centre's fourth component carries
// yDistanceModifier, and a radius of 0 stands for no target.
void VoxelEngineManager::ApplyFog() {
  pl::Material* m = meshMaterial.asset.get();
  if (m == nullptr) return;
  m->setFloat("_FogStart", 0.4f * loadDistance);
  m->setFloat("_FogEnd", loadDistance);
  const pl::Vec3 t = targetTransform ? targetTransform->position() : pl::Vec3(0.0f);
  m->setVector("_StreamCenter", pl::Vec4(t, yDistanceModifier));
  m->setFloat("_StreamRadius", targetTransform ? loadDistance : 0.0f);
}

void VoxelEngineManager::SetTerrainGenerator(TerrainGeneratorBase* generator) {
  terrainGeneratorRef = generator;
  terrainGenerator.store(generator);
}

VoxelEngineManager::~VoxelEngineManager() {
  // Workers read the generators of the scene this manager goes with: none may outlive it.
  workers_.JoinAll();
  // The manager goes with its scene, whose objects (the render objects among them) are being
  // freed too: the chunks let go of their render objects and links without touching the scene,
  // and go back to the pool clean.
  for (auto& entry : chunkMap) {
    Chunk& c = *entry.second;
    c.chunkRenderObject.reset();
    // These are plain pointers to neighbours that are going away in the same loop, so a pooled
    // chunk must not keep them.
    c.adjChunks.fill(nullptr);
    chunkPool().Add(entry.second);
  }
}

ObjectPool<Chunk>& VoxelEngineManager::chunkPool() {
  return TerrainPools::current("VoxelEngineManager::chunkPool").chunks;
}

Chunk* VoxelEngineManager::GetChunk(const Vector3i& chunkPos) const {
  const auto it = chunkMap.find(chunkPos);
  return it == chunkMap.end() ? nullptr : it->second.get();
}

Chunk& VoxelEngineManager::GetChunkUnsafe(const Vector3i& chunkPos) const { return *chunkMap.at(chunkPos); }

const TerrainGeneratorBase* VoxelEngineManager::ActiveGenerator() const {
  // The atomic is read once, so the pointer tested is the pointer returned.
  const TerrainGeneratorBase* g = terrainGenerator.load();
  if (g == nullptr) throw std::logic_error("VoxelEngineManager: no terrain generator to load chunks with");
  return g;
}

void VoxelEngineManager::MeshChunk(Chunk& chunk) {
  // The class-wide context of this manager's engine; a manager on no object (tools, tests) uses
  // the current engine's, and the build then refuses to place a render object.
  MeshContext& context = owner_ ? MeshBuilder::SharedContext(owner_->engine()) : MeshBuilder::SharedContext();
  chunk.BuildMesh(
      ChunkMeshing{context, terrainGenerator.load(), owner_, meshMaterial.asset, farMeshDistance, midMeshDistance});
}

// Returns a square to save the root, so limits must be squared before comparing. The vertical
// difference is scaled before squaring: with a modifier of 1.5, an offset of (30, 20, 0) gives 900
// + 900 = 1800. Without a target, distances are taken from the origin.
float VoxelEngineManager::ScaledTargetDistanceSq(const pl::Vec3& p) const {
  const pl::Vec3 t = targetTransform ? targetTransform->position() : pl::Vec3(0.0f);
  const float dx = t.x - p.x;
  const float dy = yDistanceModifier * (t.y - p.y);
  const float dz = t.z - p.z;
  return dx * dx + dy * dy + dz * dz;
}

// [SECTION] Loading

void VoxelEngineManager::FailedGeneration(Chunk& chunk, std::exception_ptr error) {
  // Stays as the message when the thrown object doesn't derive from std::exception.
  std::string message = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) { message = e.what(); } catch (...) {
  }
  lastGenerationError_ = message;
  pl::warn("terrain chunk " + chunk.chunkPos.ToString() + " left empty: " + message);
  chunk.fillType = Chunk::FillType::Null;
  // The generator may have thrown halfway, so voxels it already wrote are overwritten before the
  // chunk is linked and meshed.
  std::fill(chunk.voxelData.begin(), chunk.voxelData.end(), Voxel::Empty);
  TerrainGeneratorBase::ChunkFillUpdate(chunk, Voxel::Empty);
}

// Common end of all three ways to load. It takes over the chunk, and the position must not be in
// chunkMap yet.
void VoxelEngineManager::FinishLoad(std::shared_ptr<Chunk> chunk, const Vector3i& chunkPos) {
  // A second chunk at a loaded position would be linked to its neighbours and then dropped,
  // leaving them pointing at freed memory.
  if (chunkMap.count(chunkPos) != 0) {
    throw std::logic_error("VoxelEngineManager: chunk " + chunkPos.ToString() + " loaded twice");
  }
  chunk->FillAdjChunks(chunkMap, chunkMeshQueue);
  chunkMap.emplace(chunkPos, std::move(chunk));
  // Leaves the set only once the map holds the position, so a scan finds it in one or the other.
  // For a chunk that was never queued this does nothing.
  chunkQueue.Remove(chunkPos);
}

Chunk* VoxelEngineManager::LoadChunk(const Vector3i& chunkPos) {
  if (Chunk* existing = GetChunk(chunkPos)) return existing;
  // Must come before the code below: a position in flight is no longer waiting, so Discard isn't
  // meant for it, and a second chunk would make the routine's own FinishLoad throw.
  if (Chunk* adopted = FinishInFlightLoad(chunkPos)) return adopted;
  // Throws before the queue or the pool is touched, so without a generator a waiting position
  // keeps its place.
  const TerrainGeneratorBase* generator = ActiveGenerator();
  // Waiting in the queue: it is loaded here instead, so the queue must not start it again.
  chunkQueue.Discard(chunkPos);
  std::shared_ptr<Chunk> chunk = chunkPool().Get();
  chunk->Setup(chunkPos);
  if (chunk->CheckTerrainBounds(*generator)) {
    try {
      chunk->GenerateVoxelData(*generator);
    } catch (...) { FailedGeneration(*chunk, std::current_exception()); }
  }
  // Taken before the move empties the pointer; chunkMap then keeps the chunk alive, so the result
  // is valid until it is unloaded.
  Chunk* raw = chunk.get();
  FinishLoad(std::move(chunk), chunkPos);
  return raw;
}

Chunk* VoxelEngineManager::FinishInFlightLoad(const Vector3i& chunkPos) {
  const auto it = inFlight_.find(chunkPos);
  if (it == inFlight_.end()) return nullptr;
  // The worker already generates this chunk: wait for it rather than generate it twice, then
  // end the load here as its routine would have.
  std::shared_ptr<ChunkLoad> load = it->second.load;
  while (!load->done.load(std::memory_order_acquire)) std::this_thread::yield();
  // The routine must be stopped before the chunk is handed over, or it would see done on a later
  // frame and finish the same load again. The local load keeps the chunk alive once the routine
  // and the map entry have dropped their shares.
  stopRoutine(it->second.routine);
  inFlight_.erase(it);
  // The stopped routine never reaches its own decrement.
  --threadCount;
  if (load->error) FailedGeneration(*load->chunk, load->error);
  Chunk* raw = load->chunk.get();
  FinishLoad(std::move(load->chunk), chunkPos);
  return raw;
}

// Both parameters are taken by value because the routine outlives the call that starts it, and the
// caller reuses its position variable for the next entry.
pl::Routine VoxelEngineManager::LoadChunkThreaded(Vector3i chunkPos, std::shared_ptr<ChunkLoad> load) {
  // Shared with the worker: if this routine is stopped, the worker keeps the chunk alive.
  load->generator = ActiveGenerator();
  load->chunk = chunkPool().Get();
  load->chunk->Setup(chunkPos);
  if (load->chunk->CheckTerrainBounds(*load->generator)) {
    // Only loads that need a worker are counted. One that fails the bounds check goes straight to
    // FinishLoad within the same call.
    ++threadCount;
    workers_.Start(load);
    while (!load->done.load(std::memory_order_acquire)) co_await nextFrame();
    --threadCount;
    // Erased before FinishLoad, so no entry points at a routine that has ended. The routine's own
    // share keeps the load alive for the lines below.
    inFlight_.erase(chunkPos);
    if (load->error) FailedGeneration(*load->chunk, load->error);
  }
  FinishLoad(std::move(load->chunk), chunkPos);
}

void VoxelEngineManager::UnloadChunk(Chunk& chunk) {
  const auto it = chunkMap.find(chunk.chunkPos);
  // A chunk that chunkMap doesn't hold at that position is ignored, so unloading something already
  // replaced can't remove the chunk now there.
  if (it == chunkMap.end() || it->second.get() != &chunk) return;
  // Moved out before the erase, since the map may hold the last share and the chunk is still
  // needed below.
  std::shared_ptr<Chunk> owned = std::move(it->second);
  chunkMap.erase(it);
  // A pool that accepts the chunk gets it cleaned for reuse; one that refuses it leaves it to be
  // destroyed. By then chunkMap no longer lists it in either case.
  if (chunkPool().Add(owned)) {
    owned->Clean(chunkMap);
  } else {
    owned->Destroy(chunkMap);
  }
}

void VoxelEngineManager::UnloadAllChunks() {
  // Stopped routines free their share of the chunk; a worker still running keeps its own and
  // drops it when it ends. Nothing of theirs reaches the map or the pool.
  for (const auto& entry : inFlight_) stopRoutine(entry.second.routine);
  inFlight_.clear();
  // Stopped routines skip their decrement, so the count is reset here. Their workers may still be
  // running and show only in WorkersAlive.
  threadCount = 0;
  // Collected first because UnloadChunk erases from chunkMap, which would invalidate the iterator
  // of this loop.
  for (const auto& entry : chunkMap) chunkUnloadStack.push_back(entry.second);
  while (!chunkUnloadStack.empty()) {
    std::shared_ptr<Chunk> c = std::move(chunkUnloadStack.back());
    chunkUnloadStack.pop_back();
    UnloadChunk(*c);
  }
  chunkQueue.Clear();
  chunkMeshQueue.clear();
}

void VoxelEngineManager::ResetAll(bool useCameraLight) {
  UnloadAllChunks();
  if (pl::Object* target = targetTransform.get()) target->setPosition(pl::Vec3(0.0f, 50.0f, 0.0f));
  if (cameraLight && directionalLight) {
    cameraLight->setEnabled(useCameraLight);
    directionalLight->setEnabled(!useCameraLight);
  }
}

// [SECTION] The late-frame pass

void VoxelEngineManager::LateFramePass() {
  // Both the frame's timing and the mesh budget count from here, so a slow scan or unload leaves
  // less time for meshing.
  passStart_ = NowNs();
  if (targetTransform) {
    UpdateLoadingQueue();
    CheckUnloadChunks();
    LoadChunksFromQueue();
  }
  // Runs without a target too, so chunks loaded directly through LoadChunk still get their meshes.
  MeshChunksFromQueue();
  updateTimerLastFrame = static_cast<std::int32_t>((NowNs() - passStart_) / 1000000u);
}

std::int32_t VoxelEngineManager::ScanRadius() const {
  // For 400 this is (400 - 16) >> 5 = 12, and the scan covers chunk offsets -13 to 12. For 15 it
  // is -1 >> 5 = -1, which makes the scan's range run from 0 to -1, so it is empty.
  return (static_cast<std::int32_t>(std::ceil(loadDistance)) - 16) >> 5;
}

std::int32_t VoxelEngineManager::ScanHalfHeight() const {
  // With a radius of 12 and a modifier of 1.5 this is 19.5 rounded up to 20, giving layers -20 to
  // 19.
  return static_cast<std::int32_t>(std::ceil(yDistanceModifier * static_cast<float>(ScanRadius() + 1)));
}

Vector3i VoxelEngineManager::TargetChunk() const {
  const Vector3i t(targetTransform ? targetTransform->position() : pl::Vec3(0.0f));
  // The shift rounds down where a division would round towards zero: -1 >> 5 is -1, while -1 / 32
  // is 0 and would put the target in the wrong chunk.
  return Vector3i(t.x >> 5, t.y >> 5, t.z >> 5);
}

void VoxelEngineManager::UpdateLoadingQueue() {
  const std::int32_t r = ScanRadius();
  const std::int32_t y = ScanHalfHeight();
  const Vector3i t = TargetChunk();
  const float loadDistanceSq = loadDistance * loadDistance;
  // With a half height of 20 and tick 0 this visits layers -20, -12, -4, 4 and 12, so ticks 0 to 7
  // cover the box in eight frames. The initial tick of -1 visits the layers of tick 7 and one more
  // below the box.
  for (std::int32_t dy = yLoadTick - y; dy < y; dy += 8) {
    for (std::int32_t dx = -(r + 1); dx <= r; ++dx) {
      for (std::int32_t dz = -(r + 1); dz <= r; ++dz) {
        const Vector3i p = t + Vector3i(dx, dy, dz);
        // Contains is also true for loads in flight. The test is needed because Enqueue doesn't
        // look for duplicates.
        if (chunkMap.count(p) != 0 || chunkQueue.Contains(p)) continue;
        // Measures to the chunk's centre: x = -1 spans voxels -32 to -1 and gives -16.
        const float d = ScaledTargetDistanceSq(pl::Vec3(
            static_cast<float>(p.x * 32 + 16), static_cast<float>(p.y * 32 + 16), static_cast<float>(p.z * 32 + 16)));
        if (d < loadDistanceSq) chunkQueue.Enqueue(d, p);
      }
    }
  }
  yLoadTick = yLoadTick + 1 > 7 ? 0 : yLoadTick + 1;
}

void VoxelEngineManager::CheckUnloadChunks() {
  // The modifier is applied twice because distances are squared: 400 and 1.2 give 480 squared,
  // 230400. Chunks between 400 and 480 are kept but not newly queued, so a target moving back and
  // forth at the edge doesn't reload them each time.
  const float unloadDistanceSq = unloadDistanceModifier * (unloadDistanceModifier * (loadDistance * loadDistance));
  for (const auto& entry : chunkMap) {
    const Chunk& c = *entry.second;
    // Spared layers are checked the next frame, when the tick has moved on. Masking also gives
    // negative layers a tick that isn't negative.
    if ((c.chunkPos.y & Chunk::BIT_MASK) == unloadTick) continue;
    if (ScaledTargetDistanceSq(c.realPos) > unloadDistanceSq) chunkUnloadStack.push_back(entry.second);
  }
  unloadTick = unloadTick + 1 >= 32 ? 0 : unloadTick + 1;
  while (!chunkUnloadStack.empty()) {
    std::shared_ptr<Chunk> c = std::move(chunkUnloadStack.back());
    chunkUnloadStack.pop_back();
    UnloadChunk(*c);
  }
}

std::int32_t VoxelEngineManager::ThreadLimit() const {
  // With maxThreads 8, ten pending meshes give 6 and forty give 0. Beyond that it goes negative,
  // which simply starts nothing until meshing catches up.
  return RoundEven(static_cast<float>(maxThreads) + static_cast<float>(chunkMeshQueue.size()) * -0.2f);
}

std::size_t VoxelEngineManager::MaxWorkersAlive() const {
  const int host = engine().app().workerThreadLimit;
  if (host <= 0) return std::numeric_limits<std::size_t>::max();
  // The lower bound of 0 keeps a negative maxThreads from turning into a huge unsigned number.
  return static_cast<std::size_t>(std::max<std::int32_t>(std::min<std::int32_t>(maxThreads, host), 0));
}

void VoxelEngineManager::LoadChunksFromQueue() {
  // Without a generator a chunk cannot be bounds-checked; the queue waits for one.
  if (terrainGenerator.load() == nullptr) return;
  const std::int32_t limit = ThreadLimit();
  // threadCount leaves out the workers of abandoned loads and those that have set their done
  // flag but not yet returned: under a host's limit the threads themselves are counted. Each
  // load started here starts at most one thread, at once.
  workers_.Reap();
  const std::size_t most = MaxWorkersAlive();
  Vector3i pos;
  // Dequeue comes last so that an entry is taken out only when there is room to start it. Loads
  // that need no worker leave threadCount alone, so many of them can finish in one pass.
  while (threadCount < limit && workers_.Alive() < most && chunkQueue.Dequeue(pos)) {
    auto load = std::make_shared<ChunkLoad>();
    // A null result adds no entry. A leftover one would make LoadChunk try to finish a load that
    // has already ended.
    if (pl::RoutineState* s = startRoutine(LoadChunkThreaded(pos, load))) {
      inFlight_[pos] = InFlightLoad{s, std::move(load)};
    }
  }
}

// The surplus in frames per second is used directly as milliseconds: an average of 112.4 against
// 100 allows 12 ms. Below the target it is negative.
std::int32_t VoxelEngineManager::MeshBudgetMs() const { return RoundEven(averageFPS - targetFPS); }

void VoxelEngineManager::MeshChunksFromQueue() {
  meshesLastFrame = 0;
  const std::int32_t budget = MeshBudgetMs();
  while (!chunkMeshQueue.empty()) {
    const Vector3i pos = chunkMeshQueue.front();
    chunkMeshQueue.pop_front();
    Chunk* c = GetChunk(pos);
    // The queue holds positions, so the chunk may have been unloaded since. Such a request is
    // dropped, costs no budget and isn't put back.
    if (c == nullptr || !c->CanBuildMesh()) continue;
    MeshChunk(*c);
    ++meshesLastFrame;
    const auto elapsedMs = static_cast<std::int64_t>((NowNs() - passStart_) / 1000000u);
    // Tested after meshing, which gives one mesh a frame even with a negative budget. The elapsed
    // time is signed so that this comparison works.
    if (elapsedMs >= budget) break;
  }
}

std::int32_t VoxelEngineManager::MeshQueuedChunks() {
  std::int32_t meshed = 0;
  while (!chunkMeshQueue.empty()) {
    const Vector3i pos = chunkMeshQueue.front();
    chunkMeshQueue.pop_front();
    Chunk* c = GetChunk(pos);
    if (c != nullptr && c->CanBuildMesh()) {
      MeshChunk(*c);
      ++meshed;
    }
  }
  return meshed;
}

// [SECTION] Workers

pl::Routine VoxelEngineManager::WatchWorkers() {
  // The loop below never ends, so this guard's destructor runs when the routine is destroyed.
  // Clearing watch_ there lets StartWatch start a new one on the next enable.
  struct JoinOnExit {
    VoxelEngineManager* m;
    ~JoinOnExit() {
      m->workers_.JoinAll();
      m->watch_ = nullptr;
    }
  } guard{this};
  for (;;) {
    workers_.Reap();
    co_await nextFrame();
  }
}

void VoxelEngineManager::StartWatch() {
  // create and onEnable can both ask for the watch; a second one is never started while the first
  // lives.
  if (watch_ == nullptr) watch_ = startRoutine(WatchWorkers());
}

// [SECTION] Debug overlay

std::string VoxelEngineManager::FormatOneDecimal(double value) {
  // Only NaN differs from itself.
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  // The exact decimal expansion, then rounded by hand: printf would round halves to even.
  char buf[512];
  // The largest double has 309 digits before the point, so with 60 after it the text fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
  std::string s(buf);
  const std::size_t point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1, 1);  // tenths
  // One digit is enough, as halves round up: 0.25 has tenths 2 and then a 5, so it becomes 0.3.
  const bool up = s[point + 2] >= '5';
  if (up) {
    // Carries through nines: 9.96 gives the digits 99, which become 00, and the inserted 1 makes
    // 100, read back as 10.0.
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) digits.insert(digits.begin(), '1');
    else ++digits[static_cast<std::size_t>(i)];
  }
  std::string out = digits.substr(0, digits.size() - 1) + "." + digits.back();
  // Drops the sign when rounding leaves nothing, so -0.04 prints as 0.0.
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + out;
}

// Thread Count leaves out abandoned workers, so just after a reset it can read 0 while threads
// still run. Chunk Queue counts waiting positions, not those in flight.
std::vector<std::string> VoxelEngineManager::DebugLines() const {
  return {
      "Pooled Chunks: " + std::to_string(chunkPool().Count()),
      "Pooled Chunk Render Objects: " + std::to_string(Chunk::chunkRenderObjectPool().Count()),
      "Chunks Loaded: " + std::to_string(chunkMap.size()),
      "Chunk Queue: " + std::to_string(chunkQueue.Count()),
      "Chunk Mesh Queue: " + std::to_string(chunkMeshQueue.size()),
      "Meshes Last Frame: " + std::to_string(meshesLastFrame),
      "Update Time Last Frame: " + std::to_string(updateTimerLastFrame) + "ms",
      "Thread Count: " + std::to_string(threadCount),
      "FPS: " + FormatOneDecimal(averageFPS),
  };
}

// One list shared by all managers, built on first use. Each class name must match a comparison in
// SelectGenerator, or its button selects no generator.
const std::vector<VoxelEngineManager::GeneratorButton>& VoxelEngineManager::GeneratorButtons() {
  static const std::vector<GeneratorButton> buttons{
      {"Grass Hills", "TerrainGenerator_GrassLand", false},
      {"Alien Planet", "TerrainGenerator_AlienPlanet", false},
      {"Cracked Surface", "TerrainGenerator_CrackedSurface", false},
      {"Desert (SIMD)", "TerrainGeneratorSIMD_Desert", false},
      {"Floating Islands (SIMD)", "TerrainGeneratorSIMD_FloatingIslands", false},
      {"Caves (SIMD)", "TerrainGeneratorSIMD_Caves", true},
  };
  return buttons;
}

void VoxelEngineManager::SelectGenerator(const GeneratorButton& button) {
  // Held as a std::string so that the comparisons below look at characters, not pointers.
  const std::string cls = button.generatorClass;
  const pl::Scene& s = scene();
  TerrainGeneratorBase* g = nullptr;
  if (cls == "TerrainGenerator_GrassLand") g = FirstActive<TerrainGenerator_GrassLand>(s);
  else if (cls == "TerrainGenerator_AlienPlanet") g = FirstActive<TerrainGenerator_AlienPlanet>(s);
  else if (cls == "TerrainGenerator_CrackedSurface") g = FirstActive<TerrainGenerator_CrackedSurface>(s);
  else if (cls == "TerrainGeneratorSIMD_Desert") g = FirstActive<TerrainGeneratorSIMD_Desert>(s);
  else if (cls == "TerrainGeneratorSIMD_FloatingIslands") g = FirstActive<TerrainGeneratorSIMD_FloatingIslands>(s);
  else if (cls == "TerrainGeneratorSIMD_Caves") g = FirstActive<TerrainGeneratorSIMD_Caves>(s);
  // With no active generator of that class this sets null: queued positions then wait, and
  // LoadChunk throws for a position that isn't loaded or in flight. Abandoned workers keep using
  // the generator stored in their own load.
  SetTerrainGenerator(g);
  ResetAll(button.useCameraLight);
}

}  // namespace VoxelEngine
