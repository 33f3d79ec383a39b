#include "voxel/meshers/FarMesh.h"

#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "voxel/meshers/DensityColors.h"
#include "voxel/meshers/ColorCache.h"
#include "voxel/meshers/FaceCorners.h"
#include "voxel/meshers/FaceWriter.h"

namespace VoxelEngine {
namespace {

using RowMasks = MeshContext::RowMasks;
using Coords = std::array<std::int32_t, 3>;

// The voxels of coarse index c along an axis. Indices -1 and 16 lie outside the mesh's box and
// are read for the corners' light only: they stand for the single voxels -2 and 31, the last the
// rows hold.
constexpr std::int32_t FirstVoxel(std::int32_t c) { return c < 0 ? -2 : c > 15 ? 31 : 2 * c - 1; }
constexpr std::int32_t LastVoxel(std::int32_t c) { return c < 0 ? -2 : c > 15 ? 31 : 2 * c; }
// The coarse cell of voxel v (-1..31).
constexpr std::int32_t CellOf(std::int32_t v) { return (v + 1) >> 1; }

// Solidity of the coarse cells -1..16 on each axis, bit k + 1 of rows[i + 1][j + 1].
struct CoarseCells {
  std::uint32_t rows[18][18];

  bool Solid(const Coords& c) const {
    return ((rows[static_cast<std::size_t>(c[0] + 1)][static_cast<std::size_t>(c[1] + 1)] >> (c[2] + 1)) & 1u) != 0;
  }
};

void Coarsen(const RowMasks& voxels, CoarseCells& out) {
  for (std::int32_t i = -1; i <= 16; ++i)
    for (std::int32_t j = -1; j <= 16; ++j) {
      const std::int32_t x0 = FirstVoxel(i), x1 = LastVoxel(i), y0 = FirstVoxel(j), y1 = LastVoxel(j);
      const std::uint64_t r = voxels.Row(x0, y0) | voxels.Row(x0, y1) | voxels.Row(x1, y0) | voxels.Row(x1, y1);
      // Voxel z is bit z + 2 of a row: cell k holds bits 2k + 1 and 2k + 2, cell -1 bit 0. The odd
      // bits of the pairs' OR are gathered into the low half, cell k to bit k.
      std::uint64_t odd = ((r | (r >> 1)) >> 1) & 0x5555555555555555ull;
      odd = (odd | (odd >> 1)) & 0x3333333333333333ull;
      odd = (odd | (odd >> 2)) & 0x0f0f0f0f0f0f0f0full;
      odd = (odd | (odd >> 4)) & 0x00ff00ff00ff00ffull;
      odd = (odd | (odd >> 8)) & 0x0000ffff0000ffffull;
      odd = (odd | (odd >> 16)) & 0x00000000ffffffffull;
      const std::uint32_t bits = (static_cast<std::uint32_t>(odd & 0x1ffffu) << 1) | static_cast<std::uint32_t>(r & 1u);
      out.rows[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j + 1)] = bits;
    }
}

// The shape the mesh shows, by voxel (-2..31 on each axis): the coarse cells from voxel -1 up,
// the voxels themselves below the box's lower planes.
struct Shape {
  const RowMasks& voxels;
  const CoarseCells& cells;

  bool Solid(const Coords& v) const {
    if (v[0] < -1 || v[1] < -1 || v[2] < -1) return voxels.Solid(v[0], v[1], v[2]);
    return cells.Solid(Coords{CellOf(v[0]), CellOf(v[1]), CellOf(v[2])});
  }
};

// The density bytes, for the colours: the chunk's and, at negative coordinates, its lower-side
// neighbours' (BuildSolidRows has checked that all seven are there).
struct VoxelReader {
  const Voxel* src[8] = {};

  explicit VoxelReader(const MeshInput& in) {
    static constexpr std::int32_t kSlot[8] = {-1, 0, 1, 3, 2, 4, 5, 6};
    src[0] = in.voxels;
    for (std::size_t m = 1; m < 8; ++m) src[m] = in.adjVoxels[static_cast<std::size_t>(kSlot[m])];
  }
  Voxel At(const Coords& v) const {
    const std::uint32_t m = (static_cast<std::uint32_t>(v[0]) >> 31) | ((static_cast<std::uint32_t>(v[1]) >> 31) << 1) |
                            ((static_cast<std::uint32_t>(v[2]) >> 31) << 2);
    return src[m][((v[0] & 31) << 10) | ((v[1] & 31) << 5) | (v[2] & 31)];
  }
};

std::uint32_t Levels(std::int32_t d, std::uint32_t block) {
  return FaceCorners::kLevelTable.levels[static_cast<std::size_t>(d)][block];
}

// The colour with five bits a channel (the middle of its step); the alpha is kept.
pl::Color32 FiveBits(pl::Color32 c) {
  return pl::Color32{static_cast<std::uint8_t>((c.r & 0xf8) | 4), static_cast<std::uint8_t>((c.g & 0xf8) | 4),
                     static_cast<std::uint8_t>((c.b & 0xf8) | 4), c.a};
}

}  // namespace

std::unique_ptr<pl::Mesh> BuildFarMesh(const MeshInput& input, MeshContext& context) {
  if (input.colors == nullptr) {
    throw std::logic_error("BuildFarMesh: chunk " + input.chunkPos.ToString() +
                           " has no terrain generator to colour its faces");
  }
  const DensityColors& colors = *input.colors;
  RowMasks& voxels = context.rowMasks;
  BuildSolidRows(input, voxels);
  CoarseCells cells;
  Coarsen(voxels, cells);
  const Shape shape{voxels, cells};
  const VoxelReader reader(input);

  ColorCache colorOf(colors);
  // The colour of a coarse cell of the box: its solid voxel nearest the surface.
  auto cellColor = [&](const Coords& c) {
    Voxel pick = Voxel::FromByte(255);
    for (std::int32_t x = 2 * c[0] - 1; x <= 2 * c[0]; ++x)
      for (std::int32_t y = 2 * c[1] - 1; y <= 2 * c[1]; ++y)
        for (std::int32_t z = 2 * c[2] - 1; z <= 2 * c[2]; ++z) {
          const Voxel v = reader.At(Coords{x, y, z});
          if (v.IsSolid() && v._densityByte < pick._densityByte) pick = v;
        }
    return colorOf(pick);
  };

  auto mesh = std::make_unique<pl::Mesh>();
  // Room for the faces of a chunk the ground runs through, so such a build grows no array.
  constexpr std::size_t kVertices = 2048;
  mesh->positions.reserve(kVertices);
  mesh->normals.reserve(kVertices);
  mesh->colors.reserve(kVertices);
  mesh->indices.reserve(kVertices / 4 * 6);
  FaceWriter faces(*mesh);
  // One axis at a time, known when compiled, so that the coordinates stay in registers.
  auto meshAxis = [&](auto axis) {
    constexpr std::int32_t a = decltype(axis)::value;
    // The face's other two axes in x, y, z order, as the light levels take them.
    constexpr std::int32_t u = a == 0 ? 1 : 0, v = a == 2 ? 1 : 2;
    auto at = [&](std::int32_t along, std::int32_t p, std::int32_t q) {
      Coords c{};
      c[static_cast<std::size_t>(a)] = along;
      c[static_cast<std::size_t>(u)] = p;
      c[static_cast<std::size_t>(v)] = q;
      return c;
    };
    const std::int32_t lower = 2 * a, upper = 2 * a + 1;  // Left / Right, Down / Up, Back / Forward
    // The open-side layer around (p, q) at along, in the shape or in the coarse cells.
    auto block = [&](const auto& solid, std::int32_t along, std::int32_t p, std::int32_t q) {
      std::uint32_t bits = 0;
      for (std::int32_t du = -1; du <= 1; ++du)
        for (std::int32_t dv = -1; dv <= 1; ++dv)
          bits |= static_cast<std::uint32_t>(solid.Solid(at(along, p + du, q + dv))) << ((du + 1) * 3 + (dv + 1));
      return bits;
    };
    auto shapeBlock = [&](std::int32_t along, std::int32_t p, std::int32_t q) { return block(shape, along, p, q); };
    auto cellBlock = [&](std::int32_t along, std::int32_t p, std::int32_t q) { return block(cells, along, p, q); };

    // Between coarse cells: on the lower plane of cell c, two voxels wide. Faces without shaded
    // corners that look the same way in the same colour are drawn as one rectangle (greedily:
    // along q as far as they go, then along p while whole rows match), and the colours are kept
    // to 5 bits a channel so that neighbouring cells match more often: a far face covers a few
    // pixels, mostly fogged, where the difference does not show.
    struct PlaneFace {
      std::int32_t d = 0;
      std::uint32_t levels = 0;
      pl::Color32 color;
      bool Merges(const PlaneFace& o) const {
        return (levels & 255u) == 0 && (o.levels & 255u) == 0 && d == o.d && color == o.color;
      }
    };
    PlaneFace plane[16][16];
    // The cells of the plane's row p that have a face not drawn yet, bit q (plane[p][q] is set
    // where a bit is).
    std::uint32_t open[16];
    // Bit q: the solidity of cells (along, p, q) of the box. Across z the cells' rows run along the
    // axis, so they are turned into rows across it first.
    std::uint32_t across[16][16] = {};
    if constexpr (a == 2) {
      for (std::int32_t p = 0; p <= 15; ++p)
        for (std::int32_t q = 0; q <= 15; ++q)
          for (std::uint32_t k =
                   (cells.rows[static_cast<std::size_t>(p + 1)][static_cast<std::size_t>(q + 1)] >> 1) & 0xffffu;
               k != 0; k &= k - 1)
            across[std::countr_zero(k)][p] |= 1u << q;
    }
    auto cellRow = [&](std::int32_t along, std::int32_t p) -> std::uint32_t {
      if constexpr (a == 2) {
        return across[along][p];
      } else if constexpr (a == 1) {
        return (cells.rows[static_cast<std::size_t>(p + 1)][static_cast<std::size_t>(along + 1)] >> 1) & 0xffffu;
      } else {
        return (cells.rows[static_cast<std::size_t>(along + 1)][static_cast<std::size_t>(p + 1)] >> 1) & 0xffffu;
      }
    };
    for (std::int32_t c = 1; c <= 15; ++c) {
      bool any = false;
      for (std::int32_t p = 0; p <= 15; ++p) {
        const std::uint32_t cellSolid = cellRow(c, p), belowSolid = cellRow(c - 1, p);
        open[p] = cellSolid ^ belowSolid;
        any |= open[p] != 0;
        for (std::uint32_t bits = open[p]; bits != 0; bits &= bits - 1) {
          const std::int32_t q = std::countr_zero(bits);
          const bool solid = ((cellSolid >> q) & 1u) != 0;
          PlaneFace& f = plane[p][q];
          f.d = solid ? lower : upper;
          f.levels = Levels(f.d, cellBlock(solid ? c - 1 : c, p, q));
          f.color = FiveBits(cellColor(at(solid ? c : c - 1, p, q)));
        }
      }
      if (!any) continue;
      for (std::int32_t p = 0; p <= 15; ++p)
        while (open[p] != 0) {
          const std::int32_t q = std::countr_zero(open[p]);
          const PlaneFace& f = plane[p][q];
          auto merges = [&](std::int32_t i, std::int32_t k) {
            return ((open[i] >> k) & 1u) != 0 && f.Merges(plane[i][k]);
          };
          std::int32_t q1 = q, p1 = p;
          while (q1 < 15 && merges(p, q1 + 1)) ++q1;
          for (bool whole = true; whole && p1 < 15;) {
            for (std::int32_t k = q; k <= q1 && whole; ++k) whole = merges(p1 + 1, k);
            if (whole) ++p1;
          }
          const std::uint32_t span = ((2u << q1) - 1u) & ~((1u << q) - 1u);
          for (std::int32_t i = p; i <= p1; ++i) open[i] &= ~span;
          pl::Vec3 centre(0.0f), half(1.0f);
          centre[a] = 2.0f * static_cast<float>(c) - 0.5f;
          centre[u] = static_cast<float>(p + p1) - 0.5f;
          centre[v] = static_cast<float>(q + q1) - 0.5f;
          half[u] = static_cast<float>(p1 - p + 1);
          half[v] = static_cast<float>(q1 - q + 1);
          // Far faces are bigger than the voxel faces of their neighbours: they reach a little
          // past their cells (FaceCorners::kOverlap).
          faces.Add(f.d, centre, FaceWriter::Overlapping(half, f.d), f.color, f.levels);
        }
    }

    // On the box's planes the faces are one voxel wide. Those of one coarse cell's side (its 2 x 2
    // voxels, bit 2 dp + dq for the voxel (2 cp - 1 + dp, 2 cq - 1 + dq)) all look the same way,
    // and are drawn as few rectangles as cover them: the whole side, a pair, or one voxel. A
    // rectangle is lit as the coarse cells around it are, a single voxel as the shape is.
    // colorOf gives the colour of a set of the side's voxels (a mask of the same bits).
    //
    // Where a cell sticks out of its voxels, the faces that close it on the box's planes stand
    // where the voxels have none: along the edge of a neighbour drawn in full they would show as
    // a dark line, straight along the chunks' side. Across x and z those are lit as the ground
    // around them, as if they looked up, and without shaded corners.
    const pl::Vec3 up(0.0f, 1.0f, 0.0f);
    const pl::Vec3* const litAsGround = a == 1 ? nullptr : &up;
    auto emitSide = [&](std::uint32_t mask, std::int32_t d, std::int32_t along, std::int32_t cp, std::int32_t cq,
                        std::int32_t openAlong, std::int32_t openCell, const pl::Vec3* litAs, auto&& colorOf) {
      auto rect = [&](std::uint32_t bits, std::int32_t dp0, std::int32_t dp1, std::int32_t dq0, std::int32_t dq1) {
        const std::int32_t p0 = 2 * cp - 1 + dp0, p1 = 2 * cp - 1 + dp1, q0 = 2 * cq - 1 + dq0, q1 = 2 * cq - 1 + dq1;
        pl::Vec3 centre(0.0f), half(0.5f);
        centre[a] = static_cast<float>(along);
        centre[u] = 0.5f * static_cast<float>(p0 + p1);
        centre[v] = 0.5f * static_cast<float>(q0 + q1);
        half[u] = 0.5f * static_cast<float>(p1 - p0 + 1);
        half[v] = 0.5f * static_cast<float>(q1 - q0 + 1);
        const std::uint32_t block =
            bits == (bits & (0u - bits)) ? shapeBlock(openAlong, p0, q0) : cellBlock(openCell, cp, cq);
        // Lit as the ground, unshaded as well: the cells beside such a face are the ground it stands on.
        faces.Add(d, centre, FaceWriter::Overlapping(half, d), colorOf(bits), litAs ? 0u : Levels(d, block), litAs);
      };
      if (mask == 15u) return rect(15u, 0, 1, 0, 1);
      for (std::int32_t dp = 0; dp < 2; ++dp) {  // pairs along q
        const std::uint32_t pair = 3u << (2 * dp);
        if ((mask & pair) == pair) {
          rect(pair, dp, dp, 0, 1);
          mask &= ~pair;
        }
      }
      for (std::int32_t dq = 0; dq < 2; ++dq) {  // pairs along p
        const std::uint32_t pair = 5u << dq;
        if ((mask & pair) == pair) {
          rect(pair, 0, 1, dq, dq);
          mask &= ~pair;
        }
      }
      for (std::int32_t i = 0; i < 4; ++i)
        if ((mask >> i) & 1u) rect(1u << i, i >> 1, i >> 1, i & 1, i & 1);
    };

    // The voxels of the planes along = -2, -1 and 30 as rows over p, bit q + 1 of row p + 1 for p
    // and q from -1 to 30; and the 2 x 2 of them beside the side of cell (cp, cq), bit 2 dp + dq.
    auto voxelPlane = [&](std::int32_t along, std::uint32_t(&out)[32]) {
      for (std::int32_t p = -1; p <= 30; ++p) {
        std::uint32_t& row = out[static_cast<std::size_t>(p + 1)];
        if constexpr (a == 2) {
          row = 0;
          for (std::int32_t q = -1; q <= 30; ++q)
            row |= static_cast<std::uint32_t>(voxels.Solid(p, q, along)) << (q + 1);
        } else if constexpr (a == 1) {
          row = static_cast<std::uint32_t>(voxels.Row(p, along) >> 1);
        } else {
          row = static_cast<std::uint32_t>(voxels.Row(along, p) >> 1);
        }
      }
    };
    std::uint32_t belowPlane[32], firstPlane[32], lastPlane[32];
    voxelPlane(-2, belowPlane);
    voxelPlane(-1, firstPlane);
    voxelPlane(30, lastPlane);
    auto side = [](const std::uint32_t(&plane)[32], std::int32_t cp, std::int32_t cq) {
      const std::size_t p = static_cast<std::size_t>(2 * cp);
      return ((plane[p] >> (2 * cq)) & 3u) | (((plane[p + 1] >> (2 * cq)) & 3u) << 2);
    };
    for (std::int32_t cp = 0; cp <= 15; ++cp)
      for (std::int32_t cq = 0; cq <= 15; ++cq) {
        // The lower plane of the box (voxels -2 | -1): the neighbour's voxels against the cell.
        const Coords first = at(0, cp, cq);
        const bool cellSolid = cells.Solid(first);
        const std::uint32_t below = side(belowPlane, cp, cq), ownVoxel = side(firstPlane, cp, cq);
        const std::uint32_t facing = cellSolid ? ~below & 15u : below;
        if (facing != 0 && cellSolid) {
          const pl::Color32 color = cellColor(first);
          auto same = [&](std::uint32_t) { return color; };
          // A face in front of a solid voxel is one the voxels have too; the others close the cell.
          emitSide(facing & ownVoxel, lower, -1, cp, cq, -2, -1, nullptr, same);
          emitSide(facing & ~ownVoxel, lower, -1, cp, cq, -2, -1, litAsGround, same);
        } else if (facing != 0) {
          // Faces of the neighbour's voxels: the colour of the one nearest the surface.
          emitSide(facing, upper, -1, cp, cq, -1, 0, nullptr, [&](std::uint32_t bits) {
            Voxel pick = Voxel::FromByte(255);
            for (std::uint32_t i = 0; i < 4; ++i) {
              if (((bits >> i) & 1u) == 0) continue;
              const Voxel v = reader.At(at(-2, 2 * cp - 1 + static_cast<std::int32_t>(i >> 1),
                                           2 * cq - 1 + static_cast<std::int32_t>(i & 1)));
              if (v._densityByte < pick._densityByte) pick = v;
            }
            return colorOf(pick);
          });
        }

        // The upper plane of the box (voxels 30 | 31): the sides of a cell that sticks out of its
        // voxels, looking out.
        const Coords last = at(15, cp, cq);
        if (!cells.Solid(last)) continue;
        const std::uint32_t open = ~side(lastPlane, cp, cq) & 15u;
        if (open == 0) continue;
        const pl::Color32 color = cellColor(last);
        emitSide(open, upper, 31, cp, cq, 31, 16, litAsGround, [&](std::uint32_t) { return color; });
      }
  };
  meshAxis(std::integral_constant<std::int32_t, 0>{});
  meshAxis(std::integral_constant<std::int32_t, 1>{});
  meshAxis(std::integral_constant<std::int32_t, 2>{});
  mesh->markChanged();
  return mesh;
}

}  // namespace VoxelEngine
