// A chunk mesh's faces grouped into cull ranges: the same triangles as the mesher made, each range
// true to its triangles (they face its direction from its plane on, inside its box), and each
// range's vertices together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "TestWorld.h"
#include "voxel/meshers/MeshBuilder.h"
#include "voxel/render/FaceGroups.h"

namespace VoxelEngine {
namespace {

// A triangle as the values of its three vertices, in its own order.
using Corner = std::tuple<float, float, float, float, float, float, std::uint32_t>;
using Triangle = std::tuple<Corner, Corner, Corner>;

// Gathers a mesh's triangles by value, so two meshes compare equal however their vertices are
// numbered and their triangles ordered. A multiset keeps duplicates, so a triangle lost or doubled
// shows up; the corners keep their order, so a flipped winding does too.
std::multiset<Triangle> TrianglesOf(const pl::Mesh& m) {
  auto corner = [&m](std::uint32_t i) {
    std::uint32_t c;
    // The colour's four bytes become one integer, which the tuple can order and compare.
    std::memcpy(&c, &m.colors[i], 4);
    const pl::Vec3 p = m.positions[i], n = m.normals[i];
    return Corner{p.x, p.y, p.z, n.x, n.y, n.z, c};
  };
  std::multiset<Triangle> out;
  // Writing t + 2 < size rather than t < size - 2 keeps the unsigned arithmetic from wrapping on
  // an empty mesh.
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
    out.insert({corner(m.indices[t]), corner(m.indices[t + 1]), corner(m.indices[t + 2])});
  return out;
}

struct WorldCase {
  const char* what;
  test::FunctionGenerator::Fn fn;
};

class FaceGroups : public ::testing::TestWithParam<WorldCase> {};

TEST_P(FaceGroups, HoldTheMeshersTrianglesInRangesTrueToThem) {
  test::FunctionGenerator gen(GetParam().fn);
  pl::Engine engine;  // the chunk pool's owner
  VoxelEngineManager manager;
  manager.terrainGenerator = &gen;
  // Loading 3 x 3 x 3 chunks gives the middle one, (1, 1, 1), a neighbour on every side.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) manager.LoadChunk(Vector3i(x, y, z));
  Chunk& chunk = manager.GetChunkUnsafe(Vector3i(1, 1, 1));
  for (MeshType type : {MeshType::Basic, MeshType::AmbientOcclusion, MeshType::Gradient}) {
    SCOPED_TRACE(std::string(GetParam().what) + ", mesh type " + std::to_string(static_cast<int>(type)));
    const auto made = MeshBuilder::BuildMesh(chunk, type, gen);
    ASSERT_TRUE(made);
    // Grouping works in place, so it gets a copy and the mesher's own result stays for the
    // comparison.
    pl::Mesh grouped = *made;
    GroupFacesByDirection(grouped);
    EXPECT_EQ(TrianglesOf(grouped), TrianglesOf(*made));
    ASSERT_FALSE(grouped.cullRanges.empty());

    // next is where the following range has to start; directed counts the triangles in ranges that
    // have a direction.
    std::size_t next = 0, directed = 0;
    for (const pl::Mesh::CullRange& r : grouped.cullRanges) {
      ASSERT_EQ(r.firstIndex, next) << "ranges in order, without gaps";
      next = r.firstIndex + r.indexCount;
      ASSERT_LE(next, grouped.indices.size());
      const auto first = grouped.indices.begin() + r.firstIndex, last = first + r.indexCount;
      const std::uint32_t lo = *std::min_element(first, last), hi = *std::max_element(first, last);
      // Only a voxel face is sure not to be cut by the eighths' planes.
      if (type != MeshType::Gradient) {
        // The distinct indices fill the span from lo to hi only if none is skipped: 4, 5, 6, 7
        // gives 4 = 7 - 4 + 1, while 4, 5, 6, 9 gives 4 against 6.
        EXPECT_EQ(std::set<std::uint32_t>(first, last).size(), hi - lo + 1u) << "the range's vertices together";
      }
      // A zero normal marks a range whose triangles share no direction; it has to pass the box
      // check only.
      if (r.normal != pl::Vec3(0.0f)) directed += r.indexCount / 3;
      for (auto i = first; i != last; ++i) {
        const pl::Vec3 p = grouped.positions[*i];
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, r.bounds.min)) && glm::all(glm::lessThanEqual(p, r.bounds.max)));
        if (r.normal == pl::Vec3(0.0f)) continue;
        EXPECT_EQ(grouped.normals[*i], r.normal);
        // The offset is a lower bound along the normal: with normal (0, -1, 0), faces at y = 5 and
        // y = 9 give -5 and -9, so it may be at most -9.
        EXPECT_GE(glm::dot(r.normal, p), r.offset);
      }
    }
    EXPECT_EQ(next, grouped.indices.size());
    // Voxel faces look along an axis; the gradient mesher's slopes do not.
    if (type != MeshType::Gradient) { EXPECT_EQ(directed, grouped.triangleCount()); }
  }
}

// The casts to unsigned make the multiplications wrap in a defined way, for negative coordinates
// too.
std::uint32_t Hash(int x, int y, int z) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// The hills' height stays within 40 to 52, inside the middle chunk's world y of 32 to 63, so that
// chunk holds surface. The name function goes by position, so a world added or moved needs a
// change there; test names allow no spaces, which rules out using the what text.
INSTANTIATE_TEST_SUITE_P(
    Worlds, FaceGroups,
    ::testing::Values(
        WorldCase{"random voxels",
                  [](int x, int y, int z) { return static_cast<std::uint8_t>(Hash(x, y, z) % 2 ? 200 : 40); }},
        WorldCase{"hills", [](int x, int y,
                              int z) { return static_cast<std::uint8_t>(y < 40 + (x * 7 + z * 3) % 13 ? 180 : 60); }}),
    [](const ::testing::TestParamInfo<WorldCase>& info) { return info.index == 0 ? "Random" : "Hills"; });

// Grouping must refuse a mesh it cannot read consistently, leaving its indices untouched and
// adding no ranges. The intact quad at the end shows that the refusals come from the damage and
// not from the small mesh.
TEST(FaceGroupsOf, AMeshWhoseArraysDoNotMatchIsLeftWhole) {
  pl::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  m.normals.assign(4, pl::Vec3(0, 1, 0));
  m.indices = {0, 2, 1, 0, 3, 2};
  pl::Mesh noNormals = m, badIndex = m;
  noNormals.normals.clear();
  // The mesh has four vertices, so 9 points past the end of each array.
  badIndex.indices[4] = 9;
  for (pl::Mesh* mesh : {&noNormals, &badIndex}) {
    const pl::MeshArray<std::uint32_t> before = mesh->indices;
    GroupFacesByDirection(*mesh);
    EXPECT_TRUE(mesh->cullRanges.empty());
    EXPECT_EQ(mesh->indices, before);
  }
  GroupFacesByDirection(m);
  ASSERT_EQ(m.cullRanges.size(), 1u);
  EXPECT_EQ(m.cullRanges[0].normal, pl::Vec3(0, 1, 0));
  // The quad lies in the plane y = 0, so each corner's dot product with the normal is 0.
  EXPECT_EQ(m.cullRanges[0].offset, 0.0f);
}

}  // namespace
}  // namespace VoxelEngine
