#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/core/Engine.h"
#include "voxel/render/ChunkRenderObject.h"

namespace VoxelEngine {
namespace {

using test::FunctionGenerator;
using test::OPEN;
using test::SOLID;

class ChunkWorld : public ::testing::Test {
 protected:
  void SetUp() override { manager.terrainGenerator = &gen; }
  std::int32_t QueuedCount(const Vector3i& p) const {
    const auto& q = manager.meshQueue();
    return static_cast<std::int32_t>(std::count(q.begin(), q.end(), p));
  }
  pl::Engine engine;  // the pools' owner
  FunctionGenerator gen;
  VoxelEngineManager manager;
};

TEST_F(ChunkWorld, SetupPlacesTheChunk) {
  Chunk c;
  c.dirtyMesh = true;
  c.Setup(Vector3i(3, -1, 2));
  EXPECT_EQ(c.realPos, pl::Vec3(96.0f, -32.0f, 64.0f));
  EXPECT_FALSE(c.dirtyMesh);
  EXPECT_EQ(c.voxelData.size(), 32768u);
  EXPECT_EQ(Chunk::VoxelDataIndex(31, 0, 1), 31 * 1024 + 1);
}

TEST_F(ChunkWorld, GetVoxelIsEmptyOutsideTheChunk) {
  Chunk c;
  std::fill(c.voxelData.begin(), c.voxelData.end(), Voxel::FromByte(200));
  EXPECT_EQ(c.GetVoxel(32, 0, 0), Voxel::Empty);
  EXPECT_EQ(c.GetVoxel(-1, 0, 0), Voxel::Empty);
  EXPECT_EQ(c.GetVoxel(0, 0, 40), Voxel::Empty);
  EXPECT_EQ(c.GetVoxel(31, 31, 31)._densityByte, 200);
}

TEST_F(ChunkWorld, TerrainBoundsFloodOnlyWhollyOutsideChunks) {
  // Bounds -32..32: a chunk is flooded when its top (y + 32) is below -32 or its bottom above 32.
  gen.SetBounds(-32.0f, 32.0f);
  struct Case {
    int chunkY;
    bool generate;
    Chunk::FillType fill;
  };
  const Case cases[] = {
      {-3, false, Chunk::FillType::Solid},  // top -64 < -32
      {-2, true, Chunk::FillType::Null},    // top -32 equals minHeight: generated
      {1, true, Chunk::FillType::Null},     // bottom 32 equals maxHeight: generated
      {2, false, Chunk::FillType::Empty},   // bottom 64 > 32
  };
  for (const Case& c : cases) {
    Chunk chunk;
    chunk.Setup(Vector3i(0, c.chunkY, 0));
    EXPECT_EQ(chunk.CheckTerrainBounds(gen), c.generate) << c.chunkY;
    EXPECT_TRUE(chunk.dirtyMesh);
    EXPECT_EQ(chunk.fillType, c.fill) << c.chunkY;
    if (!c.generate) {
      const Voxel expected = c.fill == Chunk::FillType::Solid ? Voxel::Solid : Voxel::Empty;
      EXPECT_TRUE(std::all_of(chunk.voxelData.begin(), chunk.voxelData.end(), [&](Voxel v) { return v == expected; }));
    }
  }
  // Default bounds (lowest and highest float): never flooded.
  FunctionGenerator open;
  for (int y : {-1000000, 0, 1000000}) {
    Chunk chunk;
    chunk.Setup(Vector3i(0, y, 0));
    EXPECT_TRUE(chunk.CheckTerrainBounds(open)) << y;
  }
}

TEST_F(ChunkWorld, UniformNeighbourhoodIsNeverQueued) {
  // All eight chunks of the 2 x 2 x 2 block are empty.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z) manager.LoadChunk(Vector3i(x, y, z));
  Chunk& top = manager.GetChunkUnsafe(Vector3i(1, 1, 1));
  EXPECT_EQ(top.fillType, Chunk::FillType::Empty);
  EXPECT_FALSE(top.dirtyMesh);
  EXPECT_TRUE(manager.meshQueue().empty());
  EXPECT_FALSE(top.CanBuildMesh());
}

TEST_F(ChunkWorld, LastNeighbourToLoadQueuesTheChunk) {
  // Solid below world y = 16: the chunks at y = 0 are mixed, those at y = -1 solid.
  gen.SetFunction([](int, int y, int) { return y < 16 ? SOLID : OPEN; });
  const Vector3i target(1, 0, 1);
  for (const Vector3i& d : Chunk::adjChunkVectors) {
    if (d == Vector3i(-1, 0, 0)) continue;
    manager.LoadChunk(target + d);
  }
  manager.LoadChunk(target);
  Chunk& c = manager.GetChunkUnsafe(target);
  EXPECT_EQ(c.fillType, Chunk::FillType::Mixed);
  EXPECT_EQ(c.adjChunks[0], nullptr);
  EXPECT_EQ(QueuedCount(target), 0);
  EXPECT_FALSE(c.CanBuildMesh());

  // The Left neighbour links itself into this chunk's slot 0, which queues it.
  manager.LoadChunk(target + Vector3i::left);
  EXPECT_EQ(c.adjChunks[0], manager.GetChunk(target + Vector3i::left));
  EXPECT_EQ(QueuedCount(target), 1);
  EXPECT_TRUE(c.CanBuildMesh());
  for (std::size_t d = 0; d < 7; ++d)
    EXPECT_EQ(c.adjChunks[d], manager.GetChunk(target + Chunk::adjChunkVectors[d])) << d;
}

TEST_F(ChunkWorld, UnloadClearsTheMatchingSlotOfEachUpperNeighbour) {
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) manager.LoadChunk(Vector3i(x, y, z));
  const Vector3i middle(1, 1, 1);
  Chunk* gone = manager.GetChunk(middle);
  std::vector<std::pair<Vector3i, std::size_t>> expectCleared;
  for (std::size_t d = 0; d < 7; ++d) expectCleared.emplace_back(middle - Chunk::adjChunkVectors[d], d);
  manager.UnloadChunk(*gone);
  EXPECT_EQ(manager.GetChunk(middle), nullptr);
  int cleared = 0;
  for (const auto& entry : manager.chunks()) {
    const Chunk& c = *entry.second;
    for (std::size_t d = 0; d < 7; ++d) {
      const bool shouldBeClear =
          std::find(expectCleared.begin(), expectCleared.end(), std::make_pair(c.chunkPos, d)) != expectCleared.end();
      const Vector3i n = c.chunkPos + Chunk::adjChunkVectors[d];
      const bool inWorld = n >= 0 && n <= 2;
      if (shouldBeClear) {
        EXPECT_EQ(c.adjChunks[d], nullptr);
        ++cleared;
      } else if (inWorld) {
        EXPECT_EQ(c.adjChunks[d], manager.GetChunk(n)) << c.chunkPos.ToString() << d;
      }
    }
  }
  EXPECT_EQ(cleared, 7);
}

// The manager on a scene object, as the scene holds it.
class SceneChunkWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    root = engine.scene().createObject("Voxel Engine");
    manager = root->addComponent<VoxelEngineManager>();
    manager->SetTerrainGenerator(&gen);
    manager->meshMaterial.asset = std::make_shared<pl::Material>(nullptr);
  }
  void LoadFloorBlock() {
    gen.SetFunction([](int, int y, int) { return y < 16 ? SOLID : OPEN; });
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z) manager->LoadChunk(Vector3i(x, y - 1, z));
  }
  pl::Engine engine;
  pl::Object* root = nullptr;
  VoxelEngineManager* manager = nullptr;
  FunctionGenerator gen;
};

TEST_F(SceneChunkWorld, BuildMeshGivesARenderObjectAndReleasesItWhenNoFaceIsLeft) {
  LoadFloorBlock();
  Chunk& c = manager->GetChunkUnsafe(Vector3i(1, 0, 1));
  ASSERT_EQ(manager->MeshQueuedChunks(), 1);
  ASSERT_TRUE(c.chunkRenderObject);
  pl::Object* o = c.chunkRenderObject->sceneObject.get();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name(), "Chunk (1,0,1)");
  EXPECT_EQ(o->parent(), root);
  EXPECT_EQ(o->position(), pl::Vec3(32.0f, 0.0f, 32.0f));
  EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(c.chunkRenderObject->meshRenderer->sharedMaterial(), manager->meshMaterial.asset);
  ASSERT_NE(c.chunkRenderObject->mesh(), nullptr);
  // The floor's top faces of one chunk: 32 x 32 quads.
  EXPECT_EQ(c.chunkRenderObject->mesh()->positions.size(), 32u * 32u * 4u);
  EXPECT_FALSE(c.dirtyMesh);
  manager->MeshChunk(c);  // meshed already: nothing happens
  EXPECT_TRUE(c.chunkRenderObject);

  // Same chunk, voxels changed so that it has no face: the render object goes to the pool.
  std::shared_ptr<ChunkRenderObject> ro = c.chunkRenderObject;
  std::fill(c.voxelData.begin(), c.voxelData.end(), Voxel::Empty);
  for (Chunk* adj : c.adjChunks) std::fill(adj->voxelData.begin(), adj->voxelData.end(), Voxel::Empty);
  c.dirtyMesh = true;
  manager->MeshChunk(c);
  EXPECT_FALSE(c.chunkRenderObject);
  EXPECT_EQ(Chunk::chunkRenderObjectPool().Count(), 1);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(o->name(), "Chunk (Pooled)");
  EXPECT_EQ(o->parent(), root);
  EXPECT_EQ(ro->mesh(), nullptr);

  // The next meshed chunk takes it back: same object, new name, active again.
  for (Chunk* adj : c.adjChunks) std::fill(adj->voxelData.begin(), adj->voxelData.end(), Voxel::Solid);
  c.dirtyMesh = true;
  manager->MeshChunk(c);
  ASSERT_EQ(c.chunkRenderObject, ro);
  EXPECT_EQ(o->name(), "Chunk (1,0,1)");
  EXPECT_TRUE(o->activeSelf());
  EXPECT_NE(ro->mesh(), nullptr);
}

// Flat ground, a ceiling or a wall exactly on a chunk boundary: the chunk on one side is uniformly
// empty or solid, its neighbour uniformly the other. The face between them belongs to the upper
// chunk's mesh, which must be built although the chunk itself is uniform, whichever of the two
// loads last.
TEST_F(SceneChunkWorld, AUniformChunkMeshesItsBoundaryWithADifferentlyFilledNeighbour) {
  struct Case {
    const char* what;
    test::FunctionGenerator::Fn fn;  // of world voxel positions
    Chunk::FillType fill;            // of the chunk at (1, 0, 1)
    pl::Vec3 normal;
  };
  const Case cases[] = {
      {"ground", [](int, int y, int) { return y < 0 ? SOLID : OPEN; }, Chunk::FillType::Empty, {0, 1, 0}},
      {"ceiling", [](int, int y, int) { return y >= 0 ? SOLID : OPEN; }, Chunk::FillType::Solid, {0, -1, 0}},
      {"wall", [](int x, int, int) { return x < 32 ? SOLID : OPEN; }, Chunk::FillType::Empty, {1, 0, 0}},
  };
  const Vector3i target(1, 0, 1);
  for (const Case& c : cases) {
    for (bool targetFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (targetFirst ? ", the chunk loads first" : ", the chunk loads last"));
      gen.SetFunction(c.fn);
      if (targetFirst) manager->LoadChunk(target);
      for (const Vector3i& d : Chunk::adjChunkVectors) manager->LoadChunk(target + d);
      if (!targetFirst) manager->LoadChunk(target);
      Chunk& chunk = manager->GetChunkUnsafe(target);
      EXPECT_EQ(chunk.fillType, c.fill);
      EXPECT_TRUE(chunk.CanBuildMesh());
      EXPECT_EQ(manager->MeshQueuedChunks(), 1);
      ASSERT_TRUE(chunk.chunkRenderObject);
      ASSERT_NE(chunk.chunkRenderObject->mesh(), nullptr);
      const pl::Mesh& mesh = *chunk.chunkRenderObject->mesh();
      EXPECT_EQ(mesh.positions.size(), 32u * 32u * 4u) << "one face for each voxel of the boundary";
      EXPECT_TRUE(
          std::all_of(mesh.normals.begin(), mesh.normals.end(), [&](const pl::Vec3& n) { return n == c.normal; }));
      std::vector<Chunk*> loaded;
      for (const auto& entry : manager->chunks()) loaded.push_back(entry.second.get());
      for (Chunk* l : loaded) manager->UnloadChunk(*l);
    }
  }
}

TEST_F(SceneChunkWorld, FullPoolDestroysTheRenderObject) {
  EXPECT_EQ(ChunkRenderObject::NameFor(Vector3i(3, -1, 0)), "Chunk (3,-1,0)");
  EXPECT_EQ(ChunkRenderObject::NameFor(Vector3i(-2, 0, 15)), "Chunk (-2,0,15)");
  auto& pool = Chunk::chunkRenderObjectPool();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(pool.Add(std::make_shared<ChunkRenderObject>()));
  // A 65th release finds the pool full and destroys the scene object and its mesh.
  Chunk c;
  c.Setup(Vector3i(0, 0, 0));
  auto ro = std::make_shared<ChunkRenderObject>();
  ro->Setup(c.chunkPos, c.realPos, *root);
  ro->SetMesh(std::make_unique<pl::Mesh>());
  pl::Object* o = ro->sceneObject.get();
  c.chunkRenderObject = ro;
  c.Clean(manager->chunks());
  EXPECT_FALSE(c.chunkRenderObject);
  EXPECT_TRUE(o->isDestroyed());
  EXPECT_FALSE(ro->sceneObject);
  EXPECT_EQ(ro->mesh(), nullptr);
  EXPECT_EQ(pool.Count(), 64);
}

TEST_F(ChunkWorld, MeshingNeedsTheManagerOnASceneObject) {
  // This manager is on no scene object: a chunk with faces has nowhere to put its render object.
  gen.SetFunction([](int, int y, int) { return y < 16 ? SOLID : OPEN; });
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 2; ++z) manager.LoadChunk(Vector3i(x, y - 1, z));
  Chunk& c = manager.GetChunkUnsafe(Vector3i(1, 0, 1));
  ASSERT_TRUE(c.CanBuildMesh());
  EXPECT_THROW(manager.MeshChunk(c), std::logic_error);
  EXPECT_FALSE(c.chunkRenderObject);
}

TEST_F(ChunkWorld, GeneratorFailureStillEndsTheLoad) {
  gen.SetFunction([](int, int, int) -> std::uint8_t { throw std::runtime_error("noise exploded"); });
  Chunk* c = manager.LoadChunk(Vector3i(4, 4, 4));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(manager.GetChunk(Vector3i(4, 4, 4)), c);
  EXPECT_EQ(c->fillType, Chunk::FillType::Empty);
  EXPECT_EQ(manager.lastGenerationError(), "noise exploded");
}

}  // namespace
// Two engines, each with a manager in its scene: the pools of one never hold the chunks or render
// objects of the other, and go with their engine.
TEST(TwoEngineTerrain, PoolsBelongToTheirEngine) {
  struct World {
    std::unique_ptr<pl::Engine> engine = std::make_unique<pl::Engine>();
    FunctionGenerator gen{[](int, int y, int) { return y < 16 ? SOLID : OPEN; }};
    VoxelEngineManager* manager = nullptr;
    World() {
      manager = engine->scene().createObject("Voxel Engine")->addComponent<VoxelEngineManager>();
      manager->SetTerrainGenerator(&gen);
      manager->meshMaterial.asset = std::make_shared<pl::Material>(nullptr);
    }
    // Loads the 2 x 2 x 2 floor block (one chunk meshed), then unloads it: eight chunks and one
    // render object go to the pools.
    void LoadAndUnload() {
      pl::Engine::Scope bound(*engine);
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
          for (int z = 0; z < 2; ++z) manager->LoadChunk(Vector3i(x, y - 1, z));
      EXPECT_EQ(manager->MeshQueuedChunks(), 1);
      manager->UnloadAllChunks();
    }
    std::pair<int, int> pooled() const {
      pl::Engine::Scope bound(*engine);
      return {VoxelEngineManager::chunkPool().Count(), Chunk::chunkRenderObjectPool().Count()};
    }
  };
  World a, b;
  a.LoadAndUnload();
  EXPECT_EQ(a.pooled(), std::make_pair(8, 1));
  EXPECT_EQ(b.pooled(), std::make_pair(0, 0));
  b.LoadAndUnload();
  EXPECT_EQ(b.pooled(), std::make_pair(8, 1)) << "B's loads took nothing from A's pools";
  EXPECT_EQ(a.pooled(), std::make_pair(8, 1));

  // A goes with its pools; B's stay, and its manager takes its chunks back from them.
  a.engine.reset();
  EXPECT_EQ(b.pooled(), std::make_pair(8, 1));
  {
    pl::Engine::Scope bound(*b.engine);
    b.manager->LoadChunk(Vector3i(0, 0, 0));
  }
  EXPECT_EQ(b.pooled(), std::make_pair(7, 1));
}

}  // namespace VoxelEngine
