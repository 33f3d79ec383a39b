// Random neighbourhoods: the meshes of adjacent chunks together hold every face between a solid
// and a non-solid voxel exactly once, and every triangle faces the open side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "TestWorld.h"
#include "engine/core/Engine.h"
#include "voxel/meshers/MeshBuilder.h"

namespace VoxelEngine {
namespace {

using Face = std::tuple<int, int, int, int>;  // owning cell x, y, z and Direction

std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  return h ^ (h >> 16);
}

struct World {
  std::uint32_t seed;
  int solidPercent;
  std::uint8_t At(int x, int y, int z) const {
    const std::uint32_t h =
        Mix(seed ^ Mix(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                       static_cast<std::uint32_t>(z) * 83492791u));
    const bool solid = static_cast<int>(h % 100) < solidPercent;
    const std::uint8_t magnitude = static_cast<std::uint8_t>((h >> 8) % 128);
    return solid ? static_cast<std::uint8_t>(128 + magnitude) : static_cast<std::uint8_t>(127 - magnitude);
  }
  bool Solid(int x, int y, int z) const { return At(x, y, z) >= 128; }
};

class MeshProperty : public ::testing::TestWithParam<std::tuple<std::uint32_t, int>> {};

TEST_P(MeshProperty, AdjacentMeshesTileEveryFaceOnceFacingOut) {
  const World world{std::get<0>(GetParam()), std::get<1>(GetParam())};
  pl::Engine engine;  // the chunk pool's owner
  test::FunctionGenerator gen([&world](int x, int y, int z) { return world.At(x, y, z); });
  VoxelEngineManager manager;
  manager.terrainGenerator = &gen;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) manager.LoadChunk(Vector3i(x, y, z));

  for (MeshType type : {MeshType::Basic, MeshType::AmbientOcclusion}) {
    // Cells owned by the chunks at 1..2 on each axis: 0..31 (basic) or -1..30 locally.
    const int lo = type == MeshType::Basic ? 32 : 31;
    const int hi = lo + 64;
    std::map<Face, int> expected;
    for (int x = lo; x < hi; ++x)
      for (int y = lo; y < hi; ++y)
        for (int z = lo; z < hi; ++z) {
          const bool o = world.Solid(x, y, z);
          if (o != world.Solid(x - 1, y, z)) expected[{x, y, z, o ? 0 : 1}] = 1;
          if (o != world.Solid(x, y - 1, z)) expected[{x, y, z, o ? 2 : 3}] = 1;
          if (o != world.Solid(x, y, z - 1)) expected[{x, y, z, o ? 4 : 5}] = 1;
        }
    std::map<Face, int> got;
    std::size_t gradientQuads = 0, ownQuads = 0;
    for (int cx = 1; cx < 3; ++cx)
      for (int cy = 1; cy < 3; ++cy)
        for (int cz = 1; cz < 3; ++cz) {
          Chunk& c = manager.GetChunkUnsafe(Vector3i(cx, cy, cz));
          const auto mesh = MeshBuilder::BuildMesh(c, type, gen);
          ASSERT_TRUE(mesh);
          ASSERT_EQ(mesh->positions.size() % 4, 0u);
          ownQuads += mesh->positions.size() / 4;
          for (std::size_t q = 0; q * 4 < mesh->positions.size(); ++q) {
            const pl::Vec3 n = mesh->normals[q * 4];
            int dir = -1;
            for (int d = 0; d < 6; ++d)
              if (MeshBuilder::directionNormals[static_cast<std::size_t>(d)] == n) dir = d;
            ASSERT_GE(dir, 0);
            pl::Vec3 centre(0.0f);
            for (int j = 0; j < 4; ++j) centre += mesh->positions[q * 4 + static_cast<std::size_t>(j)];
            centre = centre * 0.25f + c.realPos;
            // The face lies on its cell's lower plane along its axis.
            const int axis = dir / 2;
            pl::Vec3 cell = centre;
            cell[axis] += 0.5f;
            const Vector3i ci(cell);
            ++got[{ci.x, ci.y, ci.z, dir}];
            // Both triangles face the open side.
            for (int t = 0; t < 2; ++t) {
              const std::size_t i = q * 6 + static_cast<std::size_t>(t) * 3;
              const pl::Vec3& a = mesh->positions[mesh->indices[i]];
              const pl::Vec3& b = mesh->positions[mesh->indices[i + 1]];
              const pl::Vec3& d = mesh->positions[mesh->indices[i + 2]];
              ASSERT_GT(glm::dot(glm::cross(b - a, d - a), n), 0.0f);
            }
          }
          if (type == MeshType::AmbientOcclusion) {
            const auto g = MeshBuilder::BuildMesh(c, MeshType::Gradient, gen);
            ASSERT_TRUE(g);
            gradientQuads += g->positions.size() / 4;
          }
        }
    EXPECT_EQ(got.size(), ownQuads) << "a face appears twice";
    EXPECT_EQ(got, expected) << static_cast<int>(type);
    // The gradient mesher walks the same cells as the ambient-occlusion one.
    if (type == MeshType::AmbientOcclusion) { EXPECT_EQ(gradientQuads, ownQuads); }
  }
}

INSTANTIATE_TEST_SUITE_P(RandomWorlds, MeshProperty,
                         ::testing::Values(std::make_tuple(1u, 50), std::make_tuple(2u, 10), std::make_tuple(3u, 90),
                                           std::make_tuple(4u, 2)));

// Every byte of a mesh (positions, normals, colours, indices), FNV-1a.
std::uint64_t HashMesh(const pl::Mesh* m) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  };
  if (m == nullptr) return 0;
  add(m->positions.data(), m->positions.size() * sizeof(pl::Vec3));
  add(m->normals.data(), m->normals.size() * sizeof(pl::Vec3));
  add(m->colors.data(), m->colors.size() * sizeof(pl::Color32));
  add(m->indices.data(), m->indices.size() * sizeof(std::uint32_t));
  return h;
}

// The meshes of fixed worlds, byte for byte: a change of any mesher's output (vertex order,
// split, shade, colour, gradient offset) shows here even when the face set stays right.
TEST(MeshHashes, EveryMesherGivesThePinnedMeshOfEachWorld) {
  using Fn = test::FunctionGenerator::Fn;
  const World r50{1u, 50}, r10{2u, 10}, r90{3u, 90}, r30{5u, 30}, r70{6u, 70}, r1{7u, 1};
  struct Case {
    const char* name;
    Fn fn;
    std::uint64_t basic, ambientOcclusion, gradient;
  };
  const Case cases[] = {
      {"random 50 %", [&](int x, int y, int z) { return r50.At(x, y, z); }, 0x896674ced8ad2edeull,
       0x8c4b9793225f9eaaull, 0xc2981cb7c349ab3full},
      {"random 10 %", [&](int x, int y, int z) { return r10.At(x, y, z); }, 0x731e74049089e3a0ull,
       0xd8d5444329afe0f3ull, 0x5df8ab5005b044ddull},
      {"random 90 %", [&](int x, int y, int z) { return r90.At(x, y, z); }, 0xf57d0958cb66e74aull,
       0x8d5ca874b3f6b85dull, 0x44272eb236f10f95ull},
      // Rolling ground: density falls with height through a sloped, waved surface.
      {"hills",
       [](int x, int y, int z) {
         const float surface =
             40.0f + 9.0f * std::sin(float(x) * 0.21f) * std::cos(float(z) * 0.17f) + 0.3f * float(x - z);
         const float d = std::clamp((surface - float(y)) * 16.0f, -127.0f, 127.0f);
         return static_cast<std::uint8_t>(128 + static_cast<int>(std::lround(d)) - (d < 0 ? 1 : 0));
       },
       0x8a3813509478f543ull, 0x71212dd050cdbf65ull, 0x86cfe0d0786fd6f3ull},
      // A ball with a hollow inside it, cut through chunk borders.
      {"hollow ball",
       [](int x, int y, int z) {
         const float dx = float(x) - 47.5f, dy = float(y) - 50.0f, dz = float(z) - 44.0f;
         const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
         const float d = std::clamp(std::min(26.0f - r, r - 11.0f) * 20.0f, -127.0f, 127.0f);
         return static_cast<std::uint8_t>(128 + static_cast<int>(d) - (d < 0 ? 1 : 0));
       },
       0x19ba6021e2b8f3ccull, 0xc1c764e59c13084cull, 0x70dc476c8198f811ull},
      {"random 30 %", [&](int x, int y, int z) { return r30.At(x, y, z); }, 0x17cb0c1e6113a56eull,
       0x0aac827c2927b4acull, 0x27a917abe4d1abaeull},
      {"random 70 %", [&](int x, int y, int z) { return r70.At(x, y, z); }, 0x732a901efd5a5b72ull,
       0xd1f85a4b42a3fe57ull, 0xaf3336a8cd275a26ull},
      // Lone voxels, few enough that most rows have no face at all.
      {"random 1 %", [&](int x, int y, int z) { return r1.At(x, y, z); }, 0x812ef2bb7077046aull, 0x179464b087ee2245ull,
       0xb4ad81b018a9a80cull},
      // Every cell has a face in every direction: the densest mesh there is.
      {"checkerboard", [](int x, int y, int z) { return std::uint8_t(((x + y + z) & 1) ? 143 : 111); },
       0xba5a860b8cead760ull, 0x2337606a434c4160ull, 0x3951ae0bfc4c4160ull},
      // Tunnels through solid rock: overhangs and faces on every side, smooth densities.
      {"caves",
       [](int x, int y, int z) {
         const float w =
             std::sin(float(x) * 0.31f) + std::sin(float(y) * 0.27f + 1.0f) + std::sin(float(z) * 0.35f + 2.0f);
         const float d = std::clamp((w + 0.4f) * 70.0f, -127.0f, 127.0f);
         return static_cast<std::uint8_t>(128 + static_cast<int>(d) - (d < 0 ? 1 : 0));
       },
       0xc1bccca55ea0ea4eull, 0x3a28939c05e19c9eull, 0xc78f18e81e3387b6ull},
      // Steps of whole voxels whose edges lie on and beside the chunk borders, with densities
      // that change within a step.
      {"terraces",
       [](int x, int y, int z) {
         const int floorY = 30 + 3 * (((x + 1) >> 3) - ((z + 2) / 7));
         const int d = std::clamp((floorY - y) * 23 + ((x * 7 + z * 13) % 19) - 9, -127, 127);
         return static_cast<std::uint8_t>(128 + d - (d < 0 ? 1 : 0));
       },
       0xee9d49091b68af5full, 0x2336f02b91a486a6ull, 0xf0ce9ad9743a74ebull},
      // Solid planes on the chunk borders: faces owned across the neighbour links.
      {"border planes",
       [](int x, int y, int z) {
         const bool solid = (x & 31) == 0 || (y & 31) == 31 || (z & 31) == 31 || (x & 31) == 31;
         return std::uint8_t(solid ? 128 + ((x + 3 * y + 5 * z) & 127) : 127 - ((7 * x + y + 3 * z) & 127));
       },
       0xa6720f4e1fd921a0ull, 0xd625f54ff38f8f72ull, 0xcd619e3cf6cb63daull},
  };
  for (const Case& c : cases) {
    pl::Engine engine;  // the chunk pool's owner
    test::FunctionGenerator gen(c.fn);
    VoxelEngineManager manager;
    manager.terrainGenerator = &gen;
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 2; ++z) manager.LoadChunk(Vector3i(x, y, z));
    std::uint64_t got[3] = {0, 0, 0};
    for (int y = 1; y < 3; ++y) {
      Chunk& chunk = manager.GetChunkUnsafe(Vector3i(1, y, 1));
      for (int t = 0; t < 3; ++t)
        got[t] = got[t] * 31u + HashMesh(MeshBuilder::BuildMesh(chunk, static_cast<MeshType>(t), gen).get());
    }
    EXPECT_EQ(got[0], c.basic) << c.name << " basic";
    EXPECT_EQ(got[1], c.ambientOcclusion) << c.name << " ambient occlusion";
    EXPECT_EQ(got[2], c.gradient) << c.name << " gradient";
  }
}

}  // namespace
}  // namespace VoxelEngine
