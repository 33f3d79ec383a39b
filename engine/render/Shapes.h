#pragma once
// 2D shape geometry in the xy plane (z = 0), as meshes with one vertex colour. No GL involved.
#include <vector>

#include "engine/render/Mesh.h"

namespace pl {

// A filled simple polygon (either winding; concave allowed), triangulated by ear clipping.
void buildPolygon(const std::vector<Vec2>& points, Color32 color, Mesh& out);
// A line of the given width through the points, with mitred joins (the mitre is cut back at four
// times the half-width, so sharp turns stay bounded); closed joins the last point to the first.
void buildPolyline(const std::vector<Vec2>& points, float width, bool closed, Color32 color, Mesh& out);
// A disc of the given radius around (0, 0) from `segments` triangles (at least 3).
void buildDisc(float radius, int segments, Color32 color, Mesh& out);
// A rectangle of size (w, h) centred on (0, 0) with corners rounded by `radius`.
void buildRoundedRect(Vec2 size, float radius, int cornerSegments, Color32 color, Mesh& out);

}  // namespace pl
