#pragma once
// Immediate-mode drawing into the current target: set a material pass, begin a primitive, give each
// vertex's texture coordinate (and colour) before the vertex, end. Vertices are collected on the
// CPU and sent in one draw at end() through one reused buffer, so drawing every frame creates no
// GPU objects. loadOrtho() sets the 2D frame in which (0, 0) is the bottom-left and (1, 1) the
// top-right corner of the current viewport.
#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace pl {

class Material;

class Immediate {
 public:
  enum class Mode { Triangles, Quads, Lines };

  static void pushMatrix();  // saves projection and model-view
  static void popMatrix();
  static void loadOrtho();
  static void loadIdentity();  // model-view only
  static void loadProjectionMatrix(const Mat4& projection);
  static void multMatrix(const Mat4& m);

  // Uses material's shader and properties for the following primitives; false if it cannot draw.
  static bool setPass(Material& material);
  static void begin(Mode mode);
  static void texCoord(const Vec2& uv);
  static void texCoord2(float u, float v) { texCoord(Vec2(u, v)); }
  static void color(const Color& c);
  static void vertex(const Vec3& p);
  static void vertex3(float x, float y, float z) { vertex(Vec3(x, y, z)); }
  static void end();

  // Clears the current target within the viewport.
  static void clear(bool clearDepth, bool clearColor, const Color& background);

  // Vertices sent by end() calls so far (tests count triangles with it).
  static std::size_t verticesDrawn();
};

}  // namespace pl
