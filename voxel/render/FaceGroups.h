#pragma once
// A chunk's faces grouped by the way they look and by the part of the chunk they are in, so
// cameras draw only the groups that can show: a voxel face is drawn from its open side only (the
// terrain's material culls the other), so a chunk wholly behind the planes of its +x faces cannot
// show any of them; and of a chunk across the edge of the view, the parts outside it show nothing.
#include "engine/render/Mesh.h"

namespace VoxelEngine {

// Reorders the mesh's index list into cull ranges (pl::Mesh::cullRanges): one for each axis
// direction (+x, -x, +y, -y, +z, -z, in that order) and each eighth of the mesh's box (split at
// the vertex coordinates nearest its middle), with the box of its triangles and the nearest of their planes; then the
// other triangles, by eighth, seen from anywhere. A triangle looks along a direction when its three normals are that
// unit direction and it lies in a plane across it, as the meshers make a voxel face: its normal towards the open side.
// Triangles keep their order within a range, and the vertex arrays are left as they are. A mesh whose normals do not
// match its positions, or with an index past its vertices, is left whole, without ranges.
void GroupFacesByDirection(pl::Mesh& mesh);

}  // namespace VoxelEngine
