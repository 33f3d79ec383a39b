#pragma once
// The far mesh of a chunk: its voxels at half resolution, for cameras far enough away that one
// voxel covers a few pixels (in the terrain scene, where the fog has taken most of the colour).
// It covers the same box as the ambient-occlusion mesh of the chunk (cells -1..30), so either of
// the two can be drawn for any chunk whatever its neighbours show:
//   - a coarse cell is the 2 x 2 x 2 voxels 2c - 1 and 2c of each axis (c from 0 to 15), solid
//     when any of them is, so the coarse shape holds everything the voxels hold;
//   - inside the chunk the faces are those of the coarse cells, 2 x 2 voxels each, coloured by the
//     solid voxel of the cell nearest the surface (the lowest density) and darkened at their
//     corners by the coarse cells beside them as the ambient-occlusion mesher does;
//   - on its three lower planes, which its neighbours' meshes do not cover, the faces are those
//     between the neighbours' voxels and the coarse cells, one voxel wide, so the chunk meets a
//     neighbour drawn in full without a gap;
//   - on its three upper planes it closes the coarse cells that stick out of the voxels they
//     hold (a solid cell whose voxel on the plane is empty): a neighbour beyond them builds its
//     faces against the voxels, and would otherwise leave the side of such a cell open.
// Where the two shapes differ the coarse one is the bigger, so a neighbour's faces that meet the
// voxels lie inside it or on it, never in front of a gap.
//
// Threads: as MeshBuilder::BuildMesh (the context serves one build at a time).
#include <memory>

#include "engine/render/Mesh.h"
#include "voxel/meshers/MeshBuilder.h"

namespace VoxelEngine {

// The far mesh of the input: an empty mesh when the coarse cells show no face. Needs all seven
// neighbours and the colours; throws std::logic_error naming the side or the chunk otherwise.
std::unique_ptr<pl::Mesh> BuildFarMesh(const MeshInput& input, MeshContext& context);

}  // namespace VoxelEngine
