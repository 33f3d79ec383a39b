#pragma once
// The middle level of a chunk's detail: the faces of its full mesh, with those that lie side by
// side in one plane, look the same way, have no shaded corner and the same colour to 6 bits a
// channel drawn as one rectangle in their average colour (reaching FaceCorners::kOverlap past its
// cells). Nothing moves and no face is lost, so the picture is that of the full mesh, but for
// colour differences of a few levels a channel within such a rectangle; a terrain scene draws it
// where the faces cover a few pixels each.
#include <memory>

#include "engine/render/Mesh.h"

namespace VoxelEngine {

// The merged copy of a mesh a mesher made (unit faces of four vertices each, in the order the
// meshers write them, cells -1..30 on each axis; cull ranges ignored). A face that is not such a
// face (a corner off the grid, a normal not along an axis) is copied as it is.
std::unique_ptr<pl::Mesh> MergeFlatFaces(const pl::Mesh& mesh);

}  // namespace VoxelEngine
