// BM_Generate/<Generator>: one chunk (lattice and fill) on one thread with the scene's noise.
// BM_Mesh/<mesher>/<case>: one chunk meshed, for a GrassLand surface chunk with its seven
// neighbours, a single solid voxel, and the 3D checkerboard (98304 quads); mesher "far" is the
// half-resolution far mesh of the same chunks, "merged" the merging of the ambient-occlusion
// mesh's flat faces (the mesh built once, outside the timing).
#include <benchmark/benchmark.h>

#include <cstdio>

#include <malloc.h>  // Required for: mallopt
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "voxel/storage/Chunk.h"
#include "voxel/meshers/FarMesh.h"
#include "voxel/meshers/MergedFaces.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/generators/TerrainGeneratorBase.h"
#include "voxel/scene/VoxelComponents.h"
#include "voxel/streaming/VoxelEngineManager.h"

namespace {

using namespace VoxelEngine;

// The terrain scene, loaded once: its generators carry the scene's noise settings.
pl::Engine& Scene() {
  static pl::Engine* engine = [] {
    registerVoxelComponents();
    auto* e = new pl::Engine();
    e->loadSceneNow(POLYLOOP_TERRAIN_SCENE);
    e->step(1.0f / 60.0f);  // creation steps configure the generators
    return e;
  }();
  return *engine;
}

TerrainGeneratorBase* FindGenerator(const std::string& name) {
  for (TerrainGeneratorBase* g : Scene().scene().findAll<TerrainGeneratorBase>())
    if (name == g->Name()) return g;
  return nullptr;
}

// A surface chunk of each generator: the one at y = 0 or y = -1 that is mixed.
Vector3i SurfaceChunk(TerrainGeneratorBase& g, VoxelEngineManager& manager) {
  manager.terrainGenerator = &g;
  for (int y : {0, -1, 1, -2}) {
    Chunk c;
    c.Setup(Vector3i(0, y, 0));
    c.GenerateVoxelData(g);
    if (c.fillType == Chunk::FillType::Mixed) return c.chunkPos;
  }
  return Vector3i(0, 0, 0);
}

void Generate(benchmark::State& state, const std::string& name) {
  TerrainGeneratorBase* g = FindGenerator(name);
  pl::Engine engine;  // the chunk pool's owner
  pl::Engine::Scope bound(engine);
  VoxelEngineManager manager;
  const Vector3i pos = SurfaceChunk(*g, manager);
  Chunk chunk;
  chunk.Setup(pos);
  for (auto _ : state) {
    chunk.fillType = Chunk::FillType::Null;
    g->GenerateChunk(chunk);
    benchmark::DoNotOptimize(chunk.voxelData.data());
  }
  state.SetLabel("chunk " + pos.ToString());
}

// The trilinear fill pass alone, on a lattice of 9^3 (s = 2) or 17^3 (s = 1).
class FillOnly : public TerrainGeneratorBase {
  PL_COMPONENT(FillOnly)
 public:
  static void describe(pl::Describe<FillOnly>&) {}
  explicit FillOnly(int step) { SetInterpBitStep(step); }
  void GenerateChunk(Chunk& c) const override {
    const std::size_t n = static_cast<std::size_t>(interpSize);
    std::vector<float> lattice(n * n * n);
    for (std::size_t i = 0; i < lattice.size(); ++i) lattice[i] = static_cast<float>(i % 23) - 11.0f;
    FillChunk(c, lattice);
  }
  void Fill(Chunk& c, const std::vector<float>& l) const { FillChunk(c, l); }
  pl::Color32 DensityColor(Voxel) const override { return {}; }
  const char* Name() const override { return "FillOnly"; }
};

void Fill(benchmark::State& state, int step) {
  const FillOnly g(step);
  const std::size_t n = static_cast<std::size_t>(g.InterpSize());
  std::vector<float> lattice(n * n * n);
  for (std::size_t i = 0; i < lattice.size(); ++i) lattice[i] = static_cast<float>(i % 23) - 11.0f;
  Chunk chunk;
  for (auto _ : state) {
    chunk.fillType = Chunk::FillType::Null;
    g.Fill(chunk, lattice);
    benchmark::DoNotOptimize(chunk.voxelData.data());
  }
}

// Loads the chunk at (1, 1, 1) and its seven lower-side neighbours from a voxel function.
class ByteGenerator : public TerrainGeneratorBase {
  PL_COMPONENT(ByteGenerator)
 public:
  static void describe(pl::Describe<ByteGenerator>&) {}
  explicit ByteGenerator(std::uint8_t (*fn)(int, int, int)) : fn_(fn) {}
  void GenerateChunk(Chunk& c) const override {
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        for (int z = 0; z < 32; ++z) {
          const Voxel v = Voxel::FromByte(fn_(c.chunkPos.x * 32 + x, c.chunkPos.y * 32 + y, c.chunkPos.z * 32 + z));
          c.voxelData[static_cast<std::size_t>(Chunk::VoxelDataIndex(x, y, z))] = v;
          ChunkFillUpdate(c, v);
        }
  }
  pl::Color32 DensityColor(Voxel v) const override { return pl::Color32{v._densityByte, 100, 50, 255}; }
  const char* Name() const override { return "ByteGenerator"; }

 private:
  std::uint8_t (*fn_)(int, int, int);
};

void Mesh(benchmark::State& state, MeshType type, const std::string& which, const std::string& label) {
  const bool far = label == "far";
  pl::Engine engine;  // the chunk pool's owner
  pl::Engine::Scope bound(engine);
  VoxelEngineManager manager;
  ByteGenerator single([](int x, int y, int z) -> std::uint8_t { return x == 37 && y == 37 && z == 37 ? 143 : 111; });
  ByteGenerator checker([](int x, int y, int z) -> std::uint8_t { return ((x + y + z) & 1) ? 143 : 111; });
  Vector3i target(1, 1, 1);
  if (which == "surface") {
    TerrainGeneratorBase* g = FindGenerator("TerrainGenerator_GrassLand");
    target = SurfaceChunk(*g, manager);
    manager.terrainGenerator = g;
  } else {
    manager.terrainGenerator = which == "single" ? &single : &checker;
  }
  for (const Vector3i& d : Chunk::adjChunkVectors) manager.LoadChunk(target + d);
  Chunk& chunk = *manager.LoadChunk(target);
  // Built as the manager builds: in a context kept from one build to the next.
  MeshContext context;
  std::size_t quads = 0;
  if (label == "merged") {
    const auto full = MeshBuilder::BuildMesh(chunk, type, *manager.terrainGenerator.load(), context);
    for (auto _ : state) {
      auto mesh = MergeFlatFaces(*full);
      quads = mesh->positions.size() / 4;
      benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["quads"] = static_cast<double>(quads);
    return;
  }
  for (auto _ : state) {
    auto mesh = far ? BuildFarMesh(MeshBuilder::InputOf(chunk, manager.terrainGenerator.load()), context)
                    : MeshBuilder::BuildMesh(chunk, type, *manager.terrainGenerator.load(), context);
    quads = mesh ? mesh->positions.size() / 4 : 0;
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["quads"] = static_cast<double>(quads);
}

void Register() {
  for (TerrainGeneratorBase* g : Scene().scene().findAll<TerrainGeneratorBase>()) {
    const std::string name = g->Name();
    benchmark::RegisterBenchmark(("BM_Generate/" + name).c_str(), [name](benchmark::State& s) {
      Generate(s, name);
    })->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_Fill/9", [](benchmark::State& s) { Fill(s, 2); })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Fill/17", [](benchmark::State& s) { Fill(s, 1); })->Unit(benchmark::kMicrosecond);
  const std::pair<const char*, MeshType> meshers[] = {{"basic", MeshType::Basic},
                                                      {"ao", MeshType::AmbientOcclusion},
                                                      {"gradient", MeshType::Gradient},
                                                      {"far", MeshType::AmbientOcclusion},
                                                      {"merged", MeshType::AmbientOcclusion}};
  for (const auto& [label, type] : meshers) {
    for (const char* which : {"surface", "single", "checkerboard"}) {
      const MeshType t = type;
      const std::string w = which, l = label;
      benchmark::RegisterBenchmark(("BM_Mesh/" + l + "/" + which).c_str(), [t, w, l](benchmark::State& s) {
        Mesh(s, t, w, l);
      })->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A running engine keeps its meshes, so its heap stays grown; without this, glibc hands the
  // freed mesh arrays back to the kernel after every iteration and each build pays page faults.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  try {
    Register();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_voxel: %s\n", e.what());
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
