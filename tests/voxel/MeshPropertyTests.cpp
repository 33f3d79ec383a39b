// Random neighbourhoods: the meshes of adjacent chunks together hold every face between a solid
// and a non-solid voxel exactly once, and every triangle faces the open side.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "TestWorld.h"
#include "voxel/MeshBuilder.h"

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
    const std::uint32_t h = Mix(seed ^ Mix(static_cast<std::uint32_t>(x) * 73856093u ^
                                           static_cast<std::uint32_t>(y) * 19349663u ^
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
          const auto mesh = MeshBuilder::BuildMesh(c, type);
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
            const auto g = MeshBuilder::BuildMesh(c, MeshType::Gradient);
            ASSERT_TRUE(g);
            gradientQuads += g->positions.size() / 4;
          }
        }
    EXPECT_EQ(got.size(), ownQuads) << "a face appears twice";
    EXPECT_EQ(got, expected) << static_cast<int>(type);
    // The gradient mesher walks the same cells as the ambient-occlusion one.
    if (type == MeshType::AmbientOcclusion) {
      EXPECT_EQ(gradientQuads, ownQuads);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RandomWorlds, MeshProperty,
                         ::testing::Values(std::make_tuple(1u, 50), std::make_tuple(2u, 10),
                                           std::make_tuple(3u, 90), std::make_tuple(4u, 2)));

}  // namespace
}  // namespace VoxelEngine
