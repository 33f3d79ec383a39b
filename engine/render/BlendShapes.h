#pragma once
// Blend-shape deformation on the CPU: each target adds weight/100 of its offsets to the base mesh.
#include <vector>

#include "engine/render/Mesh.h"

namespace pl {

// Writes base deformed by weights (one per blend shape, 0 to 100; missing weights count as 0) into
// out. out takes base's topology, colours and UVs only when base changed since out last took them,
// so a per-frame call copies just positions and normals. Offsets past a target's arrays are 0.
void applyBlendShapes(const Mesh& base, const std::vector<float>& weights, Mesh& out);

}  // namespace pl
