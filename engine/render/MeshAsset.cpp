// Mesh files (JSON). Either explicit arrays:
//   { "positions": [[x, y, z], ...], "normals": [...], "colors": [[r, g, b, a] bytes, ...],
//     "uvs": [[u, v], ...], "indices": [i, ...], "recalculateNormals": true,
//     "blendShapes": [ { "name": "...", "deltaPositions": [[x, y, z], ...], "deltaNormals": [...] } ] }
// or a generated grid in the xy plane centred on the origin, UVs 0..1 across it:
//   { "grid": { "size": [w, h], "cells": [nx, ny] }, "blendShapes": [...] }
// Optional arrays may be absent; present ones must have one entry per position.
#include "engine/core/DataLimits.h"
#include "engine/render/AssetFiles.h"
#include "engine/render/Mesh.h"

namespace pl {
namespace {

// Fills out from the optional array at key, N numbers per entry. An absent key leaves out
// untouched, so an optional array stays empty. An expected of size_t(-1) accepts any length; any
// other value must match the array's length exactly. The code after each fail call relies on it
// not returning.
template <std::size_t N, class V, class Alloc>
void readVectors(const AssetFile& f, const nlohmann::json& doc, const char* key, std::size_t expected,
                 std::vector<V, Alloc>& out) {
  const std::string ptr = std::string("/") + key;
  if (!doc.contains(key)) return;
  const auto& a = doc[key];
  if (!a.is_array()) f.fail(ptr, "expected an array");
  if (expected != static_cast<std::size_t>(-1) && a.size() != expected)
    f.fail(ptr,
           "expected " + std::to_string(expected) + " entries (one per position), got " + std::to_string(a.size()));
  out.resize(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    float v[N];
    f.numbers(a[i], ptr + "/" + std::to_string(i), v, N);
    for (std::size_t k = 0; k < N; ++k) out[i][static_cast<int>(k)] = v[k];
  }
}

}  // namespace

// Fills the mesh either from a grid or from explicit arrays, then handles blend shapes and normals
// the same way for both. That order matters: the deltas are checked against the final vertex
// count, and recalculating normals needs positions and indices in place.
std::shared_ptr<Mesh> Mesh::loadAsset(const std::string& path) {
  const AssetFile f(path);
  const auto& doc = f.root();
  auto mesh = std::make_shared<Mesh>();
  Mesh& m = *mesh;
  f.onlyKeys(doc, "",
             {"positions", "normals", "colors", "uvs", "indices", "recalculateNormals", "blendShapes", "grid"});
  if (doc.contains("grid")) {
    const auto& g = doc["grid"];
    if (!g.is_object()) f.fail("/grid", "expected {\"size\": [w, h], \"cells\": [nx, ny]}");
    f.onlyKeys(g, "/grid", {"size", "cells"});
    // A grid makes all five of these arrays' worth of geometry by itself, so mixing them is
    // refused. Blend shapes and recalculateNormals remain allowed with a grid.
    for (const char* arrays : {"positions", "normals", "colors", "uvs", "indices"})
      if (doc.contains(arrays))
        f.fail(std::string("/") + arrays, "a grid makes its own vertices: give one or the other");
    float size[2], cells[2];
    f.numbers(g.value("size", nlohmann::json()), "/grid/size", size, 2);
    // Bounded before the conversion to int, which a number past its range would make undefined.
    f.numbers(g.value("cells", nlohmann::json()), "/grid/cells", cells, 2, 1e6);
    // The cast drops fractions before the range test: 2.9 cells becomes 2, and 0.5 becomes 0 and
    // is refused. Both counts being at least 1 also keeps the divisions below from dividing by
    // zero.
    const int nx = static_cast<int>(cells[0]), ny = static_cast<int>(cells[1]);
    if (nx < 1 || ny < 1 || nx > limits::kMeshGridCells || ny > limits::kMeshGridCells)
      f.fail("/grid/cells", "expected 1 to " + std::to_string(limits::kMeshGridCells) + " cells on each side");
    // Cells share their corners, so there is one more vertex than cells each way, stored row by
    // row from the bottom. Cells [2, 1] give 3 * 2 = 6 vertices, and vertex (x, y) sits at y * (nx
    // + 1) + x.
    for (int y = 0; y <= ny; ++y)
      for (int x = 0; x <= nx; ++x) {
        const float u = static_cast<float>(x) / static_cast<float>(nx),
                    v = static_cast<float>(y) / static_cast<float>(ny);
        // Shifting by half centres the grid: with size [4, 2], u = 0 gives x = -2 and u = 1 gives
        // x = 2.
        m.positions.push_back({(u - 0.5f) * size[0], (v - 0.5f) * size[1], 0});
        m.uvs.push_back({u, v});
        m.normals.push_back({0, 0, -1});
      }
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        // i is the cell's lower left corner and up the step to the row above. With cells [2, 1],
        // the cell at x = 1 has i = 1 and up = 3, giving triangles 1, 2, 5 and 1, 5, 4, which
        // share the diagonal.
        const auto i = static_cast<std::uint32_t>(y * (nx + 1) + x), up = static_cast<std::uint32_t>(nx + 1);
        m.indices.insert(m.indices.end(), {i, i + 1, i + up + 1, i, i + up + 1, i + up});
      }
  } else {
    if (!doc.contains("positions")) f.fail("", "expected \"positions\" (or \"grid\")");
    // Positions come first and may have any length, as their count is what the other arrays are
    // measured against.
    readVectors<3>(f, doc, "positions", static_cast<std::size_t>(-1), m.positions);
    const std::size_t n = m.positions.size();
    readVectors<3>(f, doc, "normals", n, m.normals);
    readVectors<2>(f, doc, "uvs", n, m.uvs);
    if (doc.contains("colors")) {
      const auto& a = doc["colors"];
      if (!a.is_array() || a.size() != n) f.fail("/colors", "expected one [r, g, b, a] (0 to 255) per position");
      for (std::size_t i = 0; i < n; ++i) {
        float c[4];
        const std::string p = "/colors/" + std::to_string(i);
        f.numbers(a[i], p, c, 4);
        // Checked before the casts to bytes, because converting a float outside the byte range is
        // undefined. Fractions are cut, so 127.9 is stored as 127.
        for (float v : c)
          if (v < 0 || v > 255) f.fail(p, "colour bytes run from 0 to 255");
        m.colors.push_back(Color32{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3])});
      }
    }
    if (!doc.contains("indices") || !doc["indices"].is_array())
      f.fail("", "expected \"indices\", an array of vertex indices");
    const auto& idx = doc["indices"];
    // An empty list passes and gives a mesh without triangles.
    if (idx.size() % 3 != 0)
      f.fail("/indices", "expected three indices per triangle, got " + std::to_string(idx.size()));
    for (std::size_t i = 0; i < idx.size(); ++i) {
      const std::string p = "/indices/" + std::to_string(i);
      // The integer test comes first, so 1.0 is refused and get is not called on a text. Comparing
      // as signed 64-bit keeps a negative index from wrapping to a large one. With 4 positions, 0
      // to 3 pass; with none, every index fails.
      if (!idx[i].is_number_integer() || idx[i].get<long long>() < 0 ||
          idx[i].get<long long>() >= static_cast<long long>(n))
        f.fail(p, "expected a vertex index from 0 to " + std::to_string(n > 0 ? n - 1 : 0) + ", got " + idx[i].dump());
      m.indices.push_back(idx[i].get<std::uint32_t>());
    }
  }
  if (doc.contains("blendShapes")) {
    const auto& shapes = doc["blendShapes"];
    if (!shapes.is_array()) f.fail("/blendShapes", "expected an array");
    for (std::size_t s = 0; s < shapes.size(); ++s) {
      const std::string p = "/blendShapes/" + std::to_string(s);
      const auto& js = shapes[s];
      if (!js.is_object()) f.fail(p, "expected {\"name\", \"deltaPositions\"}");
      f.onlyKeys(js, p, {"name", "deltaPositions", "deltaNormals"});
      Mesh::BlendShape b;
      // The type is tested first because value() throws its own error, without this path, when the
      // key holds another type. A missing name becomes empty.
      if (js.contains("name") && !js["name"].is_string()) f.fail(p + "/name", "expected a text");
      b.name = js.value("name", std::string());
      // Reads one delta per vertex into out. A missing optional key leaves out empty, which is how
      // a shape without normal deltas is told apart.
      const auto readDeltas = [&](const char* key, std::vector<Vec3>& out, bool required) {
        if (!js.contains(key)) {
          if (required) f.fail(p, std::string("expected \"") + key + "\"");
          return;
        }
        const auto& a = js[key];
        if (!a.is_array() || a.size() != m.positions.size())
          f.fail(p + "/" + key, "expected one [x, y, z] per vertex (" + std::to_string(m.positions.size()) + ")");
        for (std::size_t i = 0; i < a.size(); ++i) {
          float v[3];
          f.numbers(a[i], p + "/" + key + "/" + std::to_string(i), v, 3);
          out.push_back({v[0], v[1], v[2]});
        }
      };
      readDeltas("deltaPositions", b.deltaPositions, true);
      readDeltas("deltaNormals", b.deltaNormals, false);
      m.blendShapes.push_back(std::move(b));
    }
  }
  // Tested here for the same reason as the name: value() would throw a less helpful error on a
  // non-boolean.
  if (doc.contains("recalculateNormals") && !doc["recalculateNormals"].is_boolean())
    f.fail("/recalculateNormals", "expected true or false");
  if (doc.value("recalculateNormals", false)) m.recalculateNormals();
  // The arrays were filled directly, so the mesh has to be told once they are complete.
  m.markChanged();
  return mesh;
}

}  // namespace pl
