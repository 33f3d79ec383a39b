#include "voxel/MeshBuilder.h"

#include <stdexcept>
#include <string>

#include "voxel/Chunk.h"
#include "voxel/TerrainGeneratorBase.h"
#include "voxel/VoxelEngineManager.h"

namespace VoxelEngine {

// [SECTION] Class-wide state

Chunk* MeshBuilder::chunk = nullptr;
std::vector<MeshBuilder::Quad> MeshBuilder::quads;
std::unordered_map<std::int32_t, pl::Vec3> MeshBuilder::gradientVerts;

const std::array<pl::Vec3, 6> MeshBuilder::directionNormals{
    pl::Vec3(-1, 0, 0), pl::Vec3(1, 0, 0), pl::Vec3(0, -1, 0),
    pl::Vec3(0, 1, 0),  pl::Vec3(0, 0, -1), pl::Vec3(0, 0, 1)};

namespace {

using Direction = MeshBuilder::Direction;
using Quad = MeshBuilder::Quad;

constexpr const char* kSideNames[7] = {"Left",     "Down",     "Back",        "LeftDown",
                                       "LeftBack", "DownBack", "LeftDownBack"};

// Corners v0..v3 of each face as signs of the half-voxel offsets from the cell centre (x, y, z).
// For every direction (v1 - v0) x (v2 - v0) points out of the solid voxel.
constexpr std::int8_t kCornerSigns[6][4][3] = {
    {{-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}},  // Left
    {{-1, +1, -1}, {-1, +1, +1}, {-1, -1, +1}, {-1, -1, -1}},  // Right
    {{-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}},  // Down
    {{-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1}, {-1, -1, -1}},  // Up
    {{-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}},  // Back
    {{+1, -1, -1}, {+1, +1, -1}, {-1, +1, -1}, {-1, -1, -1}},  // Forward
};

// Corner-key offsets of v0..v3 from the cell's lower corner key (the same corners as above).
constexpr std::int32_t kCornerKeys[6][4] = {
    {0, 1, 65, 64},           // Left
    {64, 65, 1, 0},           // Right
    {0, 4096, 4097, 1},       // Down
    {1, 4097, 4096, 0},       // Up
    {0, 64, 4160, 4096},      // Back
    {4096, 4160, 64, 0},      // Forward
};

// The chunk and its seven lower-side neighbours, chosen by which coordinates are negative:
// bit 0 for x, bit 1 for y, bit 2 for z.
struct Neighbourhood {
  const Voxel* src[8] = {};

  Neighbourhood(const Chunk& c, bool needAll) {
    // Slot in adjChunks for each sign mask.
    static constexpr std::int32_t kSlot[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
    src[0] = c.voxelData.data();
    for (std::int32_t m = 1; m < 8; ++m) {
      const std::int32_t slot = kSlot[m];
      const bool needed = needAll || slot <= 2;
      const Chunk* adj = c.adjChunks[static_cast<std::size_t>(slot)];
      if (adj == nullptr) {
        if (needed) Missing(c, slot);
        continue;
      }
      src[m] = adj->voxelData.data();
    }
  }

  [[noreturn]] static void Missing(const Chunk& c, std::int32_t slot) {
    throw std::logic_error("MeshBuilder: chunk " + c.chunkPos.ToString() + " has no " +
                           kSideNames[slot] + " neighbour");
  }

  static std::uint32_t Mask(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (static_cast<std::uint32_t>(x) >> 31) | ((static_cast<std::uint32_t>(y) >> 31) << 1) |
           ((static_cast<std::uint32_t>(z) >> 31) << 2);
  }

  // Local coordinates -32..31; negative ones wrap by +32 into the neighbour.
  Voxel At(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return src[Mask(x, y, z)][((x & 31) << 10) | ((y & 31) << 5) | (z & 31)];
  }
  bool Solid(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return At(x, y, z).IsSolid();
  }
};

const TerrainGeneratorBase& GeneratorOf(const Chunk& c) {
  const TerrainGeneratorBase* g =
      c.voxelEngineManager != nullptr ? c.voxelEngineManager->terrainGenerator.load() : nullptr;
  if (g == nullptr) {
    throw std::logic_error("MeshBuilder: chunk " + c.chunkPos.ToString() +
                           " has no terrain generator to colour its faces");
  }
  return *g;
}

// The walk over cells lo..hi on each axis (x outermost, z innermost) and the face rule. Calls
// emit(x, y, z, direction, colour) for each face in the order Left, Down, Back (own voxel
// solid) or Right, Up, Forward (own voxel open).
template <class Emit>
void Walk(const Neighbourhood& n, const TerrainGeneratorBase& gen, std::int32_t lo,
          Emit&& emit) {
  const Voxel* self = n.src[0];
  const Voxel* left = n.src[1];
  const Voxel* down = n.src[2];
  const Voxel* back = n.src[4];
  const std::int32_t hi = lo + 31;
  for (std::int32_t x = lo; x <= hi; ++x) {
    for (std::int32_t y = lo; y <= hi; ++y) {
      for (std::int32_t z = lo; z <= hi; ++z) {
        Voxel o, l, d, b;
        if (x < 0 || y < 0 || z < 0) {
          o = n.At(x, y, z);
          l = n.At(x - 1, y, z);
          d = n.At(x, y - 1, z);
          b = n.At(x, y, z - 1);
        } else {
          const std::int32_t i = (x << 10) | (y << 5) | z;
          o = self[i];
          l = x > 0 ? self[i - 1024] : left[i + 31744];
          d = y > 0 ? self[i - 32] : down[i + 992];
          b = z > 0 ? self[i - 1] : back[i + 31];
        }
        const bool os = o.IsSolid(), ls = l.IsSolid(), ds = d.IsSolid(), bs = b.IsSolid();
        if (os == ls && os == ds && os == bs) continue;
        if (os) {
          const pl::Color32 c = gen.DensityColor(o);
          if (!ls) emit(x, y, z, Direction::Left, c);
          if (!ds) emit(x, y, z, Direction::Down, c);
          if (!bs) emit(x, y, z, Direction::Back, c);
        } else {
          if (ls) emit(x, y, z, Direction::Right, gen.DensityColor(l));
          if (ds) emit(x, y, z, Direction::Up, gen.DensityColor(d));
          if (bs) emit(x, y, z, Direction::Forward, gen.DensityColor(b));
        }
      }
    }
  }
}

Quad MakeCornerQuad(std::int32_t x, std::int32_t y, std::int32_t z, Direction dir,
                    pl::Color32 color) {
  const auto& s = kCornerSigns[static_cast<std::int32_t>(dir)];
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
  auto corner = [&](std::int32_t j) {
    return pl::Vec3(fx + 0.5f * static_cast<float>(s[j][0]), fy + 0.5f * static_cast<float>(s[j][1]),
                    fz + 0.5f * static_cast<float>(s[j][2]));
  };
  return Quad(corner(0), corner(1), corner(2), corner(3), color, dir);
}

// Light level of corner j of a face: the solid voxels of the open-side layer that touch the
// corner, 3 when both voxels beside it along the face are solid.
std::int32_t LightLevel(const Neighbourhood& n, std::int32_t x, std::int32_t y, std::int32_t z,
                        Direction dir, std::int32_t j) {
  const std::int32_t d = static_cast<std::int32_t>(dir);
  const std::int32_t axis = d >> 1;
  // Left, Down and Back faces look into the lower neighbour's layer, the others into their own.
  const std::int32_t open = (d & 1) == 0 ? -1 : 0;
  const auto& s = kCornerSigns[d][j];
  std::int32_t own[3] = {x, y, z};
  own[axis] += open;
  std::int32_t ou[3] = {own[0], own[1], own[2]};  // beyond the corner along the first other axis
  std::int32_t ov[3] = {own[0], own[1], own[2]};  // beyond it along the second
  std::int32_t uv[3] = {own[0], own[1], own[2]};  // diagonally beyond it
  const std::int32_t u = axis == 0 ? 1 : 0;
  const std::int32_t v = axis == 2 ? 1 : 2;
  ou[u] += s[u];
  ov[v] += s[v];
  uv[u] += s[u];
  uv[v] += s[v];
  const bool side1 = n.Solid(ou[0], ou[1], ou[2]);
  const bool side2 = n.Solid(ov[0], ov[1], ov[2]);
  if (side1 && side2) return 3;
  return static_cast<std::int32_t>(side1) + static_cast<std::int32_t>(side2) +
         static_cast<std::int32_t>(n.Solid(uv[0], uv[1], uv[2]));
}

void PushTriangles(std::vector<std::uint32_t>& idx, std::uint32_t b, bool split02) {
  if (split02) {
    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  } else {
    idx.insert(idx.end(), {b + 1, b + 2, b + 3, b + 1, b + 3, b});
  }
}

// Empties the scratch state when a build ends, however it ends.
struct CleanGuard {
  CleanGuard() = default;
  CleanGuard(const CleanGuard&) = delete;
  CleanGuard& operator=(const CleanGuard&) = delete;
  ~CleanGuard() { MeshBuilder::Clean(); }
};

}  // namespace

// [SECTION] Frame

std::unique_ptr<pl::Mesh> MeshBuilder::BuildMesh(Chunk& c, MeshType meshType) {
  const std::int32_t type = static_cast<std::int32_t>(meshType);
  if (type < 0 || type > 2) {
    throw std::out_of_range("meshType: unknown mesh type " + std::to_string(type));
  }
  // A failed earlier build left nothing behind, but a scratch collection filled by anything
  // else must not leak into this one either.
  Clean();
  CleanGuard guard;
  chunk = &c;
  switch (meshType) {
    case MeshType::Gradient: return GradientMesh();
    case MeshType::AmbientOcclusion: return AmbientOcclusionMesh();
    case MeshType::Basic: break;
  }
  return BasicMesh();
}

void MeshBuilder::Clean() {
  chunk = nullptr;
  quads.clear();
  gradientVerts.clear();
}

bool MeshBuilder::IsClean() { return chunk == nullptr && quads.empty() && gradientVerts.empty(); }

Voxel MeshBuilder::GetAdjVoxel(const Chunk& c, std::int32_t x, std::int32_t y, std::int32_t z) {
  static constexpr std::int32_t kSlot[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
  const std::uint32_t m = Neighbourhood::Mask(x, y, z);
  const std::int32_t wx = x & 31, wy = y & 31, wz = z & 31;
  if (m == 0) return c.GetVoxelUnsafe(wx, wy, wz);
  const Chunk* adj = c.adjChunks[static_cast<std::size_t>(kSlot[m])];
  if (adj == nullptr) Neighbourhood::Missing(c, kSlot[m]);
  return adj->GetVoxelUnsafe(wx, wy, wz);
}

pl::Color32 MeshBuilder::LightColorAdjust(pl::Color32 color, std::int32_t lightLevel) {
  if (lightLevel == 0) return color;
  const float product = Chunk::AMBIENT_OCCLUSION_STRENGTH * static_cast<float>(lightLevel);
  const float factor = 1.0f - product;
  auto scale = [factor](std::uint8_t ch) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(factor * static_cast<float>(ch)));
  };
  return pl::Color32{scale(color.r), scale(color.g), scale(color.b), color.a};
}

pl::Vec3 MeshBuilder::Gradient(float a, float b, float c, float d, float e, float f, float g,
                               float h) {
  const float gx = b - a - c + d - e + f - g + h;
  const float gy = -a - b + c + d - e - f + g + h;
  const float gz = -a - b - c - d + e + f + g + h;
  const pl::Vec3 G(gx * 0.25f, gy * 0.25f, gz * 0.25f);
  const float s = (a + b + c + d + e + f + g + h) * -0.125f;
  const float len2 = G.x * G.x + G.y * G.y + G.z * G.z;
  // No gradient, no direction to move in: the corner stays where the cube puts it.
  if (len2 == 0.0f) return pl::Vec3(0.0f);
  const float k = s / len2;
  return pl::Vec3(G.x * k, G.y * k, G.z * k);
}

// [SECTION] Basic mesher

std::unique_ptr<pl::Mesh> MeshBuilder::BasicMesh() {
  const TerrainGeneratorBase& gen = GeneratorOf(*chunk);
  const Neighbourhood n(*chunk, false);
  Walk(n, gen, 0, [](std::int32_t x, std::int32_t y, std::int32_t z, Direction dir,
                     pl::Color32 color) { quads.push_back(MakeCornerQuad(x, y, z, dir, color)); });
  if (quads.empty()) return nullptr;
  const std::size_t count = quads.size();
  auto mesh = std::make_unique<pl::Mesh>();
  mesh->positions.reserve(count * 4);
  mesh->normals.reserve(count * 4);
  mesh->colors.reserve(count * 4);
  mesh->indices.reserve(count * 6);
  for (std::size_t k = 0; k < count; ++k) {
    const Quad& q = quads[k];
    const pl::Vec3 normal = directionNormals[static_cast<std::size_t>(q.direction)];
    mesh->positions.insert(mesh->positions.end(), {q.v0, q.v1, q.v2, q.v3});
    mesh->normals.insert(mesh->normals.end(), {normal, normal, normal, normal});
    mesh->colors.insert(mesh->colors.end(), {q.color, q.color, q.color, q.color});
    PushTriangles(mesh->indices, static_cast<std::uint32_t>(k * 4), true);
  }
  mesh->markChanged();
  return mesh;
}

// [SECTION] Ambient-occlusion mesher

std::unique_ptr<pl::Mesh> MeshBuilder::AmbientOcclusionMesh() {
  const TerrainGeneratorBase& gen = GeneratorOf(*chunk);
  const Neighbourhood n(*chunk, true);
  // Levels are computed for each face's corners directly from the 2 x 2 voxels of the open-side
  // layer; a cache of them saved nothing measurable against three byte reads.
  Walk(n, gen, -1,
       [&n](std::int32_t x, std::int32_t y, std::int32_t z, Direction dir, pl::Color32 color) {
         Quad q = MakeCornerQuad(x, y, z, dir, color);
         q.i0 = LightLevel(n, x, y, z, dir, 0);
         q.i1 = LightLevel(n, x, y, z, dir, 1);
         q.i2 = LightLevel(n, x, y, z, dir, 2);
         q.i3 = LightLevel(n, x, y, z, dir, 3);
         quads.push_back(q);
       });
  if (quads.empty()) return nullptr;
  const std::size_t count = quads.size();
  auto mesh = std::make_unique<pl::Mesh>();
  mesh->positions.reserve(count * 4);
  mesh->normals.reserve(count * 4);
  mesh->colors.reserve(count * 4);
  mesh->indices.reserve(count * 6);
  for (std::size_t k = 0; k < count; ++k) {
    const Quad& q = quads[k];
    const pl::Vec3 normal = directionNormals[static_cast<std::size_t>(q.direction)];
    mesh->positions.insert(mesh->positions.end(), {q.v0, q.v1, q.v2, q.v3});
    mesh->normals.insert(mesh->normals.end(), {normal, normal, normal, normal});
    mesh->colors.insert(mesh->colors.end(),
                        {LightColorAdjust(q.color, q.i0), LightColorAdjust(q.color, q.i1),
                         LightColorAdjust(q.color, q.i2), LightColorAdjust(q.color, q.i3)});
    PushTriangles(mesh->indices, static_cast<std::uint32_t>(k * 4), q.i0 + q.i2 < q.i1 + q.i3);
  }
  mesh->markChanged();
  return mesh;
}

// [SECTION] Gradient mesher

std::unique_ptr<pl::Mesh> MeshBuilder::GradientMesh() {
  const TerrainGeneratorBase& gen = GeneratorOf(*chunk);
  const Neighbourhood n(*chunk, true);
  auto cornerPosition = [&n](std::int32_t key) {
    const std::int32_t cx = (key >> 12) - 1, cy = ((key >> 6) & 63) - 1, cz = (key & 63) - 1;
    // The eight voxels whose centres surround the corner, x fastest, then y, then z.
    const std::int32_t lx = cx - 1, ly = cy - 1, lz = cz - 1;
    const pl::Vec3 offset = Gradient(
        n.At(lx, ly, lz).density(), n.At(lx + 1, ly, lz).density(),
        n.At(lx, ly + 1, lz).density(), n.At(lx + 1, ly + 1, lz).density(),
        n.At(lx, ly, lz + 1).density(), n.At(lx + 1, ly, lz + 1).density(),
        n.At(lx, ly + 1, lz + 1).density(), n.At(lx + 1, ly + 1, lz + 1).density());
    return pl::Vec3(static_cast<float>(cx) - 0.5f + offset.x,
                    static_cast<float>(cy) - 0.5f + offset.y,
                    static_cast<float>(cz) - 0.5f + offset.z);
  };
  Walk(n, gen, -1,
       [&](std::int32_t x, std::int32_t y, std::int32_t z, Direction dir, pl::Color32 color) {
         const std::int32_t k = AdjIndex(x, y, z);
         const auto& off = kCornerKeys[static_cast<std::int32_t>(dir)];
         const Quad q(k + off[0], k + off[1], k + off[2], k + off[3], color);
         for (std::int32_t key : {q.i0, q.i1, q.i2, q.i3}) {
           if (gradientVerts.find(key) == gradientVerts.end()) {
             gradientVerts.emplace(key, cornerPosition(key));
           }
         }
         quads.push_back(q);
       });
  if (quads.empty()) return nullptr;
  const std::size_t count = quads.size();
  auto mesh = std::make_unique<pl::Mesh>();
  mesh->positions.reserve(count * 4);
  mesh->colors.reserve(count * 4);
  mesh->indices.reserve(count * 6);
  for (std::size_t k = 0; k < count; ++k) {
    const Quad& q = quads[k];
    const pl::Vec3 a = gradientVerts.at(q.i0), b = gradientVerts.at(q.i1),
                   c = gradientVerts.at(q.i2), d = gradientVerts.at(q.i3);
    mesh->colors.insert(mesh->colors.end(), {q.color, q.color, q.color, q.color});
    mesh->positions.insert(mesh->positions.end(), {a, b, c, d});
    const pl::Vec3 e02 = a - c, e13 = b - d;
    const float d02 = e02.x * e02.x + e02.y * e02.y + e02.z * e02.z;
    const float d13 = e13.x * e13.x + e13.y * e13.y + e13.z * e13.z;
    PushTriangles(mesh->indices, static_cast<std::uint32_t>(k * 4), d02 < d13);
  }
  mesh->recalculateNormals();
  return mesh;
}

}  // namespace VoxelEngine
