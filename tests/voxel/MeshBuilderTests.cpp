#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/core/Engine.h"
#include "voxel/meshers/FaceCorners.h"
#include "voxel/meshers/FarMesh.h"
#include "voxel/meshers/MergedFaces.h"
#include "voxel/meshers/MeshBuilder.h"

namespace VoxelEngine {
namespace {

using test::FunctionGenerator;
using test::OPEN;
using test::SOLID;
using Dir = MeshBuilder::Direction;

constexpr MeshType kAllMeshers[] = {MeshType::Basic, MeshType::AmbientOcclusion, MeshType::Gradient};

// The chunk at (1, 1, 1) and its seven lower-side neighbours, voxels given by a function of the
// local coordinates of the chunk at (1, 1, 1) (so -32..-1 reach into the neighbours).
class MeshWorld : public ::testing::Test {
 protected:
  using LocalFn = std::function<std::uint8_t(int, int, int)>;
  Chunk& Build(LocalFn fn) {
    gen.SetFunction([fn](int x, int y, int z) { return fn(x - 32, y - 32, z - 32); });
    manager.terrainGenerator = &gen;
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z) manager.LoadChunk(Vector3i(x, y, z));
    return manager.GetChunkUnsafe(Vector3i(1, 1, 1));
  }
  // Unloads the eight chunks, for the next Build.
  void Unload() {
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z) manager.UnloadChunk(manager.GetChunkUnsafe(Vector3i(x, y, z)));
  }
  static LocalFn Single(int sx, int sy, int sz) {
    return [=](int x, int y, int z) { return x == sx && y == sy && z == sz ? SOLID : OPEN; };
  }
  pl::Engine engine;  // the chunk pool's owner
  FunctionGenerator gen;
  MeshContext context;  // the builds whose scratch state the tests look at
  VoxelEngineManager manager;
};

pl::Vec3 QuadNormal(const pl::Mesh& m, std::size_t q) {
  const pl::Vec3& a = m.positions[q * 4];
  return glm::cross(m.positions[q * 4 + 1] - a, m.positions[q * 4 + 2] - a);
}

TEST_F(MeshWorld, SingleVoxelGivesSixFacesInWalkOrder) {
  Chunk& c = Build(Single(5, 5, 5));
  const pl::Color32 colour = gen.DensityColor(Voxel::FromByte(SOLID));
  // Left, Down, Back from cell (5,5,5); Forward from (5,5,6); Up from (5,6,5); Right from (6,5,5).
  const pl::Vec3 outward[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (MeshType type : kAllMeshers) {
    const auto mesh = MeshBuilder::BuildMesh(c, type, gen, context);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->positions.size(), 24u);
    EXPECT_EQ(mesh->indices.size(), 36u);
    EXPECT_EQ(mesh->normals.size(), 24u);  // gradient: recomputed from the triangles
    for (const pl::Color32& col : mesh->colors) EXPECT_EQ(col, colour);
    for (std::size_t q = 0; q < 6; ++q) {
      // Gradient corners are mirrored through the voxel's centre: each face keeps its winding
      // but moves to the far side (checked in GradientLoneVoxelTurnsInsideOut).
      EXPECT_GT(glm::dot(QuadNormal(*mesh, q), outward[q]), 0.0f) << static_cast<int>(type) << " quad " << q;
    }
    EXPECT_TRUE(context.IsClean());
  }
}

TEST_F(MeshWorld, BasicSingleVoxelCornersNormalsAndSplit) {
  Chunk& c = Build(Single(5, 5, 5));
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::Basic, gen);
  ASSERT_TRUE(mesh);
  const pl::Vec3 left[4] = {{4.5f, 4.5f, 4.5f}, {4.5f, 4.5f, 5.5f}, {4.5f, 5.5f, 5.5f}, {4.5f, 5.5f, 4.5f}};
  const pl::Vec3 right[4] = {{5.5f, 5.5f, 4.5f}, {5.5f, 5.5f, 5.5f}, {5.5f, 4.5f, 5.5f}, {5.5f, 4.5f, 4.5f}};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(mesh->positions[static_cast<std::size_t>(j)], left[j]);
    EXPECT_EQ(mesh->positions[static_cast<std::size_t>(20 + j)], right[j]);
    EXPECT_EQ(mesh->normals[static_cast<std::size_t>(j)], pl::Vec3(-1, 0, 0));
    EXPECT_EQ(mesh->normals[static_cast<std::size_t>(20 + j)], pl::Vec3(1, 0, 0));
  }
  const std::vector<std::uint32_t> first(mesh->indices.begin(), mesh->indices.begin() + 6);
  const std::vector<std::uint32_t> last(mesh->indices.end() - 6, mesh->indices.end());
  EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(last, (std::vector<std::uint32_t>{20, 21, 22, 20, 22, 23}));
}

TEST_F(MeshWorld, AmbientOcclusionSingleVoxelIsUnshadedAndSplitsOneThree) {
  Chunk& c = Build(Single(5, 5, 5));
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen);
  ASSERT_TRUE(mesh);
  for (std::uint32_t q = 0; q < 6; ++q) {
    const std::uint32_t b = q * 4;
    const std::vector<std::uint32_t> tri(mesh->indices.begin() + q * 6, mesh->indices.begin() + q * 6 + 6);
    EXPECT_EQ(tri, (std::vector<std::uint32_t>{b + 1, b + 2, b + 3, b + 1, b + 3, b}));
  }
}

TEST_F(MeshWorld, AmbientOcclusionFloorCorners) {
  // Floor solid for y <= 10; one extra voxel at (5, 11, 5).
  Chunk& c = Build([](int x, int y, int z) { return (y <= 10 || (x == 5 && y == 11 && z == 5)) ? SOLID : OPEN; });
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen);
  ASSERT_TRUE(mesh);
  const pl::Color32 base = gen.DensityColor(Voxel::FromByte(SOLID));
  const pl::Color32 dark1 = MeshBuilder::LightColorAdjust(base, 1);
  // Up face of floor voxel (4, 10, 5), emitted by cell (4, 11, 5).
  bool found = false;
  for (std::size_t q = 0; q * 4 < mesh->positions.size(); ++q) {
    if (mesh->positions[q * 4] != pl::Vec3(3.5f, 10.5f, 5.5f) || mesh->normals[q * 4] != pl::Vec3(0, 1, 0)) continue;
    found = true;
    EXPECT_EQ(mesh->positions[q * 4 + 1], pl::Vec3(4.5f, 10.5f, 5.5f));
    EXPECT_EQ(mesh->positions[q * 4 + 2], pl::Vec3(4.5f, 10.5f, 4.5f));
    EXPECT_EQ(mesh->positions[q * 4 + 3], pl::Vec3(3.5f, 10.5f, 4.5f));
    // Levels 0, 1, 1, 0: the corners at x = 4.5 touch (5, 11, 5).
    EXPECT_EQ(mesh->colors[q * 4], base);
    EXPECT_EQ(mesh->colors[q * 4 + 1], dark1);
    EXPECT_EQ(mesh->colors[q * 4 + 2], dark1);
    EXPECT_EQ(mesh->colors[q * 4 + 3], base);
    const std::uint32_t b = static_cast<std::uint32_t>(q * 4);
    EXPECT_EQ(mesh->indices[q * 6], b + 1);  // tie 1 = 1: split 1-3
  }
  EXPECT_TRUE(found);
}

TEST_F(MeshWorld, AmbientOcclusionLevelThreeWhenBothSidesAreSolid) {
  // Up face of floor voxel (4, 10, 4) with (5, 11, 4) and (4, 11, 5) solid: its corner
  // (4.5, 10.5, 4.5) is level 3 whether or not the diagonal (5, 11, 5) is solid.
  for (bool diagonal : {false, true}) {
    Chunk& c = Build([diagonal](int x, int y, int z) {
      const bool extra = y == 11 && ((x == 5 && z == 4) || (x == 4 && z == 5) || (diagonal && x == 5 && z == 5));
      return (y <= 10 || extra) ? SOLID : OPEN;
    });
    const auto mesh = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen);
    ASSERT_TRUE(mesh);
    const pl::Color32 dark3 = MeshBuilder::LightColorAdjust(gen.DensityColor(Voxel::FromByte(SOLID)), 3);
    int cornersSeen = 0;
    for (std::size_t v = 0; v < mesh->positions.size(); ++v) {
      if (mesh->positions[v] == pl::Vec3(4.5f, 10.5f, 4.5f) && mesh->normals[v] == pl::Vec3(0, 1, 0)) {
        // Every Up face sharing the corner gets the same level.
        EXPECT_EQ(mesh->colors[v], dark3) << diagonal;
        ++cornersSeen;
      }
    }
    // Floor voxels (5, 10, 4) and (4, 10, 5) are covered; (5, 10, 5) is open above unless the
    // diagonal voxel sits on it, and its face sees the same two side voxels.
    EXPECT_EQ(cornersSeen, diagonal ? 1 : 2) << diagonal;
    Unload();
  }
}

// Every face of small hand-made worlds, checked against the shading rule worked out here from the
// voxels: the face's open-side voxel is its centre moved half a voxel along its normal; a
// corner's level counts the two voxels beside that one towards the corner and the one
// diagonally between them (3 when both side voxels are solid); the face is cut along v0-v2 when
// levels 0 + 2 are below levels 1 + 3, else along v1-v3.
TEST_F(MeshWorld, AmbientOcclusionLevelsAndSplitFollowTheRuleOnEveryFace) {
  struct World {
    const char* what;
    std::function<bool(int, int, int)> solid;  // local coordinates of the chunk at (1, 1, 1)
  };
  const World worlds[] = {
      {"a block on a floor", [](int x, int y, int z) { return y <= 10 || (x == 5 && y == 11 && z == 5); }},
      {"steps", [](int x, int y, int z) { return y <= 10 || (y == 11 && x >= 8) || (y == 12 && x >= 8 && z >= 8); }},
      {"a room's corner", [](int x, int y, int z) { return y <= 10 || (y <= 14 && (x <= 3 || z <= 3)); }},
      {"an overhang",
       [](int x, int y, int z) {
         return y <= 10 || (y == 14 && x >= 3 && x <= 8 && z >= 3 && z <= 8) || (x == 5 && y == 13 && z == 5);
       }},
      {"scattered voxels",
       [](int x, int y, int z) {
         if (x < 2 || y < 2 || z < 2 || x > 12 || y > 12 || z > 12) return false;
         return ((static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(y * 19349663) ^
                  static_cast<unsigned>(z * 83492791)) >>
                 3) %
                    3 ==
                0;
       }},
  };
  const pl::Color32 base = gen.DensityColor(Voxel::FromByte(SOLID));
  int diagonalOnlyCorners = 0;
  int nonTieFaces[6][2] = {};  // by direction (normal), by split (0-2, 1-3)
  for (const World& w : worlds) {
    SCOPED_TRACE(w.what);
    Chunk& c = Build([&w](int x, int y, int z) { return w.solid(x, y, z) ? SOLID : OPEN; });
    const auto mesh = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen);
    ASSERT_TRUE(mesh);
    for (std::size_t q = 0; q * 4 < mesh->positions.size(); ++q) {
      const pl::Vec3* corner = &mesh->positions[q * 4];
      const pl::Vec3 n = mesh->normals[q * 4];
      const pl::Vec3 centre = (corner[0] + corner[1] + corner[2] + corner[3]) * 0.25f;
      const glm::ivec3 open(glm::round(centre + n * 0.5f));
      const int axis = n.x != 0 ? 0 : n.y != 0 ? 1 : 2;
      const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;  // the face's two other axes
      int level[4];
      for (int j = 0; j < 4; ++j) {
        const pl::Vec3 d = corner[j] - centre;
        glm::ivec3 side1 = open, side2 = open, diagonal = open;
        side1[u] += d[u] > 0 ? 1 : -1;
        side2[v] += d[v] > 0 ? 1 : -1;
        diagonal[u] = side1[u];
        diagonal[v] = side2[v];
        const bool s1 = w.solid(side1.x, side1.y, side1.z), s2 = w.solid(side2.x, side2.y, side2.z),
                   dg = w.solid(diagonal.x, diagonal.y, diagonal.z);
        level[j] = s1 && s2 ? 3 : int(s1) + int(s2) + int(dg);
        diagonalOnlyCorners += dg && !s1 && !s2;
        EXPECT_EQ(mesh->colors[q * 4 + std::size_t(j)], MeshBuilder::LightColorAdjust(base, level[j]))
            << "face " << q << " corner " << j << " at " << corner[j].x << ", " << corner[j].y << ", " << corner[j].z;
      }
      const std::uint32_t b = static_cast<std::uint32_t>(q * 4);
      const bool split02 = level[0] + level[2] < level[1] + level[3];
      const std::vector<std::uint32_t> expected =
          split02 ? std::vector<std::uint32_t>{b, b + 1, b + 2, b, b + 2, b + 3}
                  : std::vector<std::uint32_t>{b + 1, b + 2, b + 3, b + 1, b + 3, b};
      const std::vector<std::uint32_t> tri(mesh->indices.begin() + long(q * 6),
                                           mesh->indices.begin() + long(q * 6 + 6));
      EXPECT_EQ(tri, expected) << "face " << q << " levels " << level[0] << level[1] << level[2] << level[3];
      if (level[0] + level[2] != level[1] + level[3]) ++nonTieFaces[axis * 2 + (n[axis] > 0)][split02 ? 0 : 1];
    }
    Unload();
  }
  // The worlds reach what the rule's cases need.
  EXPECT_GT(diagonalOnlyCorners, 0);
  for (int d = 0; d < 6; ++d)
    for (int split = 0; split < 2; ++split)
      EXPECT_GT(nonTieFaces[d][split], 0) << "direction " << d << " split " << split;
}

TEST(MeshBuilder, LightColorAdjust) {
  struct Case {
    std::uint8_t in;
    int level;
    std::uint8_t out;
  };
  const Case cases[] = {{255, 0, 255}, {255, 1, 204}, {255, 2, 153}, {255, 3, 101},
                        {100, 1, 80},  {100, 2, 60},  {100, 3, 39},  {0, 3, 0}};
  for (const Case& c : cases) {
    const pl::Color32 out = MeshBuilder::LightColorAdjust(pl::Color32{c.in, c.in, c.in, 77}, c.level);
    EXPECT_EQ(out, (pl::Color32{c.out, c.out, c.out, 77})) << int(c.in) << " " << c.level;
  }
}

TEST(MeshBuilder, KeysAndRounding) {
  EXPECT_EQ(MeshBuilder::AdjIndex(-1, -1, -1), 0);
  EXPECT_EQ(MeshBuilder::AdjIndex(0, 0, 0), 4161);
  EXPECT_EQ(MeshBuilder::AdjIndex(31, 31, 31), 133152);
  struct R {
    float f;
    int round, floor;
  };
  const R cases[] = {{2.5f, 3, 2}, {-2.5f, -3, -3}, {-0.75f, -1, -1}, {3.5f, 4, 3}, {-0.5f, -1, -1}};
  for (const R& r : cases) {
    EXPECT_EQ(MeshBuilder::FastRound(r.f), r.round) << r.f;
    EXPECT_EQ(MeshBuilder::FastFloor(r.f), r.floor) << r.f;
  }
}

TEST_F(MeshWorld, CrossBorderLookups) {
  // Each voxel's byte encodes where it is, so a lookup shows which chunk and index it read.
  Chunk& c = Build(
      [](int x, int y, int z) { return static_cast<std::uint8_t>(((x + 32) * 7 + (y + 32) * 3 + (z + 32)) & 0xff); });
  const Chunk* ldb = c.adjChunks[6];
  const Chunk* left = c.adjChunks[0];
  EXPECT_EQ(MeshBuilder::GetAdjVoxel(c, -1, -1, -1), ldb->GetVoxelUnsafe(31, 31, 31));
  EXPECT_EQ(MeshBuilder::GetAdjVoxel(c, -2, 5, 0), left->GetVoxelUnsafe(30, 5, 0));
  EXPECT_EQ(MeshBuilder::GetAdjVoxel(c, 3, -32, 4), c.adjChunks[1]->GetVoxelUnsafe(3, 0, 4));
  EXPECT_EQ(MeshBuilder::GetAdjVoxel(c, 3, 4, 31), c.GetVoxelUnsafe(3, 4, 31));
}

// A mesher reads only its input: voxel arrays that are no chunk's, only the neighbours it says
// it needs, and a context of its own, give the mesh the chunk gives; two contexts used in turn
// do not disturb each other.
TEST_F(MeshWorld, AMesherIsAFunctionOfItsInput) {
  Chunk& c = Build([](int x, int y, int z) { return ((x * 3 + y * 5 + z * 7) % 11) < 4 ? SOLID : OPEN; });
  std::vector<std::vector<Voxel>> copies;
  copies.push_back(c.voxelData);
  for (const Chunk* adj : c.adjChunks) copies.push_back(adj->voxelData);
  MeshContext first, second;
  for (MeshType type : kAllMeshers) {
    const auto expected = MeshBuilder::BuildMesh(c, type, gen);
    ASSERT_TRUE(expected);
    MeshInput in;
    in.chunkPos = c.chunkPos;
    in.voxels = copies[0].data();
    in.colors = &gen;
    for (std::int32_t side = 0; side < 7; ++side)
      if (MeshBuilder::NeedsNeighbour(type, side))
        in.adjVoxels[static_cast<std::size_t>(side)] = copies[static_cast<std::size_t>(side) + 1].data();
    EXPECT_EQ(MeshBuilder::NeedsNeighbour(type, 3), type != MeshType::Basic);
    for (MeshContext* ctx : {&first, &second, &first}) {
      const auto mesh = MeshBuilder::BuildMesh(in, type, *ctx);
      ASSERT_TRUE(mesh);
      EXPECT_EQ(mesh->positions, expected->positions);
      EXPECT_EQ(mesh->normals, expected->normals);
      EXPECT_EQ(mesh->colors, expected->colors);
      EXPECT_EQ(mesh->indices, expected->indices);
      EXPECT_TRUE(ctx->IsClean());
    }
  }
  MeshInput uncoloured = MeshBuilder::InputOf(c, nullptr);
  try {
    MeshBuilder::BuildMesh(uncoloured, MeshType::Basic, first);
    ADD_FAILURE() << "built without colours";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "MeshBuilder: chunk Vector3i(1 1 1) has no terrain generator to colour its faces");
  }
}

TEST_F(MeshWorld, TheClassWideContextBelongsToTheEngine) {
  Chunk& c = Build(Single(5, 5, 5));
  MeshContext& shared = MeshBuilder::SharedContext();
  EXPECT_EQ(&shared, &MeshBuilder::SharedContext(engine)) << "the current engine's";
  ASSERT_TRUE(MeshBuilder::BuildMesh(c, MeshType::Gradient, gen, shared));
  EXPECT_TRUE(MeshBuilder::IsClean());
  EXPECT_EQ(MeshBuilder::chunk(), nullptr) << "no chunk between builds";
  pl::Engine other;
  EXPECT_NE(&MeshBuilder::SharedContext(other), &shared);
  pl::Engine::Scope otherIsCurrent(other);
  EXPECT_EQ(&MeshBuilder::SharedContext(), &MeshBuilder::SharedContext(other));
}

TEST_F(MeshWorld, NoFaceMeansNoMesh) {
  Chunk& empty = Build([](int, int, int) { return OPEN; });
  for (MeshType type : kAllMeshers) EXPECT_EQ(MeshBuilder::BuildMesh(empty, type, gen, context), nullptr);
  EXPECT_TRUE(context.IsClean());
}

TEST_F(MeshWorld, UnknownMeshTypeIsRejected) {
  Chunk& c = Build(Single(5, 5, 5));
  try {
    MeshBuilder::BuildMesh(c, static_cast<MeshType>(3), gen, context);
    FAIL() << "mesh type 3 accepted";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("meshType"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find('3'), std::string::npos);
  }
  EXPECT_TRUE(context.IsClean());
}

TEST_F(MeshWorld, MissingNeighbourFailsClearlyAndLeavesNothingBehind) {
  Chunk& c = Build(Single(5, 5, 5));
  struct Case {
    std::size_t slot;
    const char* name;
    bool basicNeedsIt;
  };
  const Case cases[] = {{0, "Left", true},         {1, "Down", true},      {2, "Back", true},
                        {3, "LeftDown", false},    {4, "LeftBack", false}, {5, "DownBack", false},
                        {6, "LeftDownBack", false}};
  for (const Case& cs : cases) {
    Chunk* saved = c.adjChunks[cs.slot];
    c.adjChunks[cs.slot] = nullptr;
    for (MeshType type : kAllMeshers) {
      const bool needs = type != MeshType::Basic || cs.basicNeedsIt;
      if (!needs) {
        EXPECT_TRUE(MeshBuilder::BuildMesh(c, type, gen, context));
        continue;
      }
      try {
        MeshBuilder::BuildMesh(c, type, gen, context);
        ADD_FAILURE() << "built without " << cs.name;
      } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("MeshBuilder: chunk Vector3i(1 1 1) has no ") + cs.name + " neighbour");
      }
      EXPECT_TRUE(context.IsClean());
    }
    c.adjChunks[cs.slot] = saved;
  }
  // The next build starts from empty scratch state and gives the full result.
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->positions.size(), 24u);
}

TEST_F(MeshWorld, CheckerboardGivesThreeFacesInEveryCell) {
  Chunk& c = Build([](int x, int y, int z) { return ((x + y + z) & 1) ? SOLID : OPEN; });
  for (MeshType type : kAllMeshers) {
    const auto mesh = MeshBuilder::BuildMesh(c, type, gen);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->positions.size(), 393216u);
    EXPECT_EQ(mesh->indices.size(), 589824u);
    EXPECT_EQ(mesh->colors.size(), 393216u);
  }
}

TEST_F(MeshWorld, GradientFloorSitsWhereTheBytesCross) {
  // Bytes 143 up to y = 10 and 111 above: 127.5 is crossed at 10 + 15.5 / 32 = 10.484375.
  Chunk& c = Build([](int, int y, int) { return y <= 10 ? SOLID : OPEN; });
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::Gradient, gen);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->positions.size(), 32u * 32u * 4u);
  for (const pl::Vec3& p : mesh->positions) EXPECT_NEAR(p.y, 10.484375f, 1e-5f);
  for (const pl::Vec3& n : mesh->normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
  // Every quad is a square (the offsets have no x or z part): equal diagonals take split 1-3.
  for (std::uint32_t q = 0; q < 1024; ++q) EXPECT_EQ(mesh->indices[q * 6], q * 4 + 1);
}

TEST_F(MeshWorld, GradientLoneVoxelTurnsInsideOut) {
  Chunk& c = Build(Single(5, 5, 5));
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::Gradient, gen);
  ASSERT_TRUE(mesh);
  // Each corner moves about 0.5208 along every axis towards the centre and beyond it: the
  // Left face's first corner starts at (4.5, 4.5, 4.5) and ends past the centre.
  for (const pl::Vec3& p : mesh->positions) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(std::fabs(p[a] - 5.0f), 0.0208f, 1e-3f);
  }
  EXPECT_NEAR(mesh->positions[0].x, 5.0208f, 1e-3f);
  EXPECT_NEAR(mesh->positions[0].y, 5.0208f, 1e-3f);
}

TEST_F(MeshWorld, GradientZeroGradientCornerStaysOnTheCube) {
  // Solid voxels on alternate corners of the 2 x 2 x 2 block around corner (5.5, 5.5, 5.5).
  Chunk& c = Build([](int x, int y, int z) {
    const bool inBlock = x >= 5 && x <= 6 && y >= 5 && y <= 6 && z >= 5 && z <= 6;
    return inBlock && ((x + y + z) & 1) ? SOLID : OPEN;
  });
  EXPECT_EQ(MeshBuilder::Gradient(1, -1, -1, 1, -1, 1, 1, -1), pl::Vec3(0.0f));
  const auto mesh = MeshBuilder::BuildMesh(c, MeshType::Gradient, gen);
  ASSERT_TRUE(mesh);
  bool unmoved = false;
  for (const pl::Vec3& p : mesh->positions) {
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    unmoved = unmoved || p == pl::Vec3(5.5f, 5.5f, 5.5f);
  }
  EXPECT_TRUE(unmoved);
  for (const pl::Vec3& n : mesh->normals) ASSERT_TRUE(std::isfinite(n.x + n.y + n.z));
}

// [SECTION] Far meshes

TEST_F(MeshWorld, FarMeshNeedsAllNeighboursAndColours) {
  Chunk& c = Build(Single(5, 5, 5));
  try {
    BuildFarMesh(MeshBuilder::InputOf(c, nullptr), context);
    ADD_FAILURE() << "built without colours";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "BuildFarMesh: chunk Vector3i(1 1 1) has no terrain generator to colour its faces");
  }
  Chunk* saved = c.adjChunks[5];
  c.adjChunks[5] = nullptr;
  try {
    BuildFarMesh(MeshBuilder::InputOf(c, &gen), context);
    ADD_FAILURE() << "built without the DownBack neighbour";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "MeshBuilder: chunk Vector3i(1 1 1) has no DownBack neighbour");
  }
  c.adjChunks[5] = saved;
  EXPECT_EQ(BuildFarMesh(MeshBuilder::InputOf(c, &gen), context)->triangleCount(), 12u);
}

// Level ground, solid below a height: the far mesh covers the chunk's box once from above, at
// the top of the coarse cell that holds the highest solid voxel: with one rectangle inside the
// box, where unshaded faces of one colour are merged, and with two voxels square a face on its
// planes, where each side of a cell is drawn as few rectangles as cover it. When that
// voxel is the lower one of its cell the far ground is a voxel higher: it steps down one voxel at
// the lower planes, where the neighbours show their voxels, and closes its sides at the upper
// planes. A top that lies on the upper plane belongs to the chunk above.
TEST_F(MeshWorld, FarFlatGroundIsCoveredOnceAtTheTopOfItsCells) {
  struct Case {
    int ground;  // voxels below this local y are solid
    float top;   // where the far mesh's upward faces lie
    std::size_t upFaces, stepFaces;
  };
  for (const Case& cs : {Case{5, 4.5f, 1, 0}, Case{17, 16.5f, 1, 0}, Case{6, 6.5f, 1, 64}, Case{0, 0.5f, 1, 64},
                         Case{-1, -1.5f, 256, 0}, Case{30, 30.5f, 256, 64}, Case{31, 0.0f, 0, 0}}) {
    SCOPED_TRACE("ground at " + std::to_string(cs.ground));
    Chunk& c = Build([g = cs.ground](int, int y, int) { return y < g ? SOLID : OPEN; });
    const auto far = BuildFarMesh(MeshBuilder::InputOf(c, &gen), context);
    ASSERT_EQ(far->positions.size(), (cs.upFaces + cs.stepFaces) * 4);
    float upArea = 0;
    std::size_t up = 0, steps = 0;
    for (std::size_t q = 0; q < far->positions.size() / 4; ++q) {
      const pl::Vec3 n = QuadNormal(*far, q);
      const pl::Vec3 at = far->positions[q * 4];
      if (n.y > 0.0f) {
        ++up;
        upArea += glm::length(n);
        for (std::size_t i = q * 4; i < q * 4 + 4; ++i) EXPECT_EQ(far->positions[i].y, cs.top);
        continue;
      }
      // A step or a side: one voxel high and two long, just under the top, on a plane of the box,
      // looking out.
      ++steps;
      EXPECT_TRUE((n.x < 0.0f && at.x == -1.5f) || (n.z < 0.0f && at.z == -1.5f) || (n.x > 0.0f && at.x == 30.5f) ||
                  (n.z > 0.0f && at.z == 30.5f))
          << "a face at " << at.x << ", " << at.z;
      EXPECT_NEAR(glm::length(n), 2.0f, 0.1f);
      // Such faces stand where the voxels have none: they are lit as the ground around them.
      for (std::size_t i = q * 4; i < q * 4 + 4; ++i) {
        EXPECT_GE(far->positions[i].y, cs.top - 1.0f - FaceCorners::kOverlap);
        EXPECT_LE(far->positions[i].y, cs.top + FaceCorners::kOverlap);
        EXPECT_EQ(far->normals[i], pl::Vec3(0, 1, 0));
        EXPECT_EQ(far->colors[i], gen.DensityColor(Voxel::FromByte(SOLID)));
      }
    }
    EXPECT_EQ(up, cs.upFaces);
    EXPECT_EQ(steps, cs.stepFaces);
    // Each face reaches FaceCorners::kOverlap past its cells, which the areas allow for.
    if (up > 0) { EXPECT_NEAR(upArea, 32.0f * 32.0f, 0.1f * static_cast<float>(up) + 2.0f); }
    Unload();
  }
}

// The middle level keeps every face where it was: each face of the full mesh lies in a face of
// the merged one that looks the same way, in the same plane, in nearly its colour; shaded faces
// are kept as they are; and level ground becomes one face.
TEST_F(MeshWorld, MergedFacesCoverTheFullMeshFaceForFace) {
  struct Case {
    const char* what;
    LocalFn voxels;
    std::size_t mergedFaces;  // 0: at most three quarters of the full mesh's
  };
  const LocalFn terraces = [](int x, int y, int z) {
    return y < 4 + (x * 3 + z) / 20 + (x / 9 + z / 7) % 3 ? static_cast<std::uint8_t>(140 + (x + z) % 3) : OPEN;
  };
  for (const Case& cs :
       {Case{"level ground", [](int, int y, int) { return y < 5 ? SOLID : OPEN; }, 1}, Case{"terraces", terraces, 0}}) {
    SCOPED_TRACE(cs.what);
    Chunk& c = Build(cs.voxels);
    const auto full = MeshBuilder::BuildMesh(c, MeshType::AmbientOcclusion, gen, context);
    ASSERT_TRUE(full);
    const auto merged = MergeFlatFaces(*full);
    ASSERT_EQ(merged->indices.size(), merged->positions.size() / 4 * 6);
    if (cs.mergedFaces > 0) {
      EXPECT_EQ(merged->positions.size() / 4, cs.mergedFaces);
    } else {
      EXPECT_LT(merged->positions.size() * 4, full->positions.size() * 3);
    }
    for (std::size_t q = 0; q < full->positions.size() / 4; ++q) {
      const pl::Vec3 n = full->normals[4 * q];
      const pl::Vec3 centre = 0.25f * (full->positions[4 * q] + full->positions[4 * q + 1] +
                                       full->positions[4 * q + 2] + full->positions[4 * q + 3]);
      bool shaded = false;
      for (int j = 1; j < 4; ++j) shaded |= full->colors[4 * q + j] != full->colors[4 * q];
      bool found = false;
      for (std::size_t m = 0; m < merged->positions.size() / 4 && !found; ++m) {
        if (merged->normals[4 * m] != n) continue;
        pl::Vec3 lo(1e9f), hi(-1e9f);
        for (int j = 0; j < 4; ++j) {
          lo = glm::min(lo, merged->positions[4 * m + j]);
          hi = glm::max(hi, merged->positions[4 * m + j]);
        }
        if (glm::any(glm::lessThan(centre, lo)) || glm::any(glm::greaterThan(centre, hi))) continue;
        found = true;
        const pl::Color32 a = full->colors[4 * q], b = merged->colors[4 * m];
        EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 9) << "face " << q;
        if (shaded) {  // copied: the same corners in the same order
          for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(merged->positions[4 * m + j], full->positions[4 * q + j]);
            EXPECT_EQ(merged->colors[4 * m + j], full->colors[4 * q + j]);
          }
        }
      }
      EXPECT_TRUE(found) << "face " << q << " is gone";
    }
    Unload();
  }
}

}  // namespace
}  // namespace VoxelEngine
