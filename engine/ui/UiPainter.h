#pragma once
// Draws the UI's quads and text into the screen in pixels (origin bottom-left), alpha-blended,
// without depth test, in the order given. Consecutive quads with the same texture go out in one
// immediate-mode draw. Without GL (or without the UI shader) nothing is drawn and everything
// else still runs: the painter is then inactive and graphics skip their work.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pl {

class Material;
class Mesh;
class Texture;

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Starts drawing into the current target (the screen); false when nothing can be drawn.
  bool begin();
  bool active() const { return active_; }
  // A rectangle in pixels; texture null fills it with the colour. uv: the part of the texture.
  void quad(const FloatRect& pixels, const Color& color, Texture* texture = nullptr,
            const FloatRect& uv = FloatRect{0, 0, 1, 1});
  // Glyph quads built by Font::buildMesh (in pixels around (0, 0)) from the atlas it returned,
  // moved to origin, in one colour.
  void text(Texture& atlas, const Mesh& glyphs, Vec2 origin, const Color& color);
  // Sends what is pending and restores the matrices.
  void end();

  // Quads the current engine's painter sent to the GPU since it was made (tests check that a frame drew).
  static std::size_t quadsDrawn();

 private:
  struct Vertex {
    Vec2 position, uv;
    Color color;
  };
  void use(Texture* texture);
  void flush();

  std::shared_ptr<Material> material_;
  Texture* texture_ = nullptr;
  std::vector<Vertex> pending_;
  bool active_ = false;
  bool shaderMissingTold_ = false;
  std::size_t drawn_ = 0;
};

// The current engine's painter, which its UI steps share (its material is made once per engine).
UiPainter& uiPainter();

}  // namespace pl
