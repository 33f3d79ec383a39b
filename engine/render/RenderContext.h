#pragma once
// Everything the renderer keeps between calls, one per Engine: made on first use through
// Engine::modules() and destroyed with the engine. Graphics, Immediate, Shader, Font, TextureCache,
// the stock materials and the frame's render step have no engine argument; they work on the
// current engine's context (Engine::current()), so two engines in one process share nothing.
// Members are destroyed in reverse order: the GL layer's view of the context comes first, so the
// GPU objects every later member holds are still freed in that context's GL.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {

class Engine;
class Font;
class Material;
class Mesh;
class Renderer;
class Shader;

struct RenderContext {
  RenderContext();
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // The current engine's; throws std::logic_error naming the call ("Graphics::clear") when no
  // engine is current. `function` is a class's member (its __func__), null for a free function.
  static RenderContext& current(const char* owner, const char* function = nullptr);
  // The current engine's if it has made one, else null: the GL layer is then the null device,
  // and a GPU object freed with no context has nothing left to free.
  static RenderContext* find();

  gl::Device gl;  // the GL context attached to this engine, if any

  // Graphics: the screen, the drawing target, the draw in progress.
  struct Screen {
    int screenW = 1, screenH = 1;
    bool offscreen = false;
    bool fullScreen = false;
    std::function<void(bool)> fullScreenHandler;
    std::unique_ptr<RenderTexture> offscreenScreen;
    RenderTexture* target = nullptr;
    FloatRect viewport{0, 0, 1, 1};
    Mat4 view{1.0f}, projection{1.0f};
    Vec3 cameraPosition{0.0f};
    Color background{0, 0, 0, 1};
    LightingState lights;
    float time = 0;
    std::uint64_t uploads = 0;
    std::uint64_t draws = 0;
    std::uint64_t triangles = 0;
    std::vector<gl::Vertex> scratch;
    std::vector<IndexRange> ranges;  // drawMesh's parts of this draw, reused
    std::unique_ptr<Mesh> blitQuad;
    std::shared_ptr<Material> blitMaterial;
  } screen;

  // Immediate-mode drawing: matrices, the primitive being collected, its one reused buffer.
  struct ImmediateDraw {
    ~ImmediateDraw();
    Mat4 projection{1.0f}, modelView{1.0f};
    std::vector<std::pair<Mat4, Mat4>> stack;
    Immediate::Mode mode = Immediate::Mode::Triangles;
    bool inside = false;
    Vec2 uv{0.0f};
    Color32 color{255, 255, 255, 255};
    std::vector<gl::Vertex> verts;
    std::vector<gl::Vertex> expanded;
    Material* material = nullptr;
    gl::VertexArray va;
    std::uint64_t generation = 0;
    std::size_t drawn = 0;
  } immediate;

  // The frame's render step: lists reused from frame to frame, and the overlays.
  struct Frame {
    std::vector<Camera*> cameras;
    std::vector<Renderer*> renderers;
    std::vector<DrawItem> items;
    std::map<int, std::function<void(Engine&)>> overlays;
    int nextOverlay = 1;
  } frame;

  // Where asset names inside asset files (a material's textures) are relative to.
  std::string assetRoot;

  // Shaders by resolved path, shared while anyone holds them; each problem reported once.
  struct Shaders {
    std::string directory;
    std::map<std::string, std::weak_ptr<Shader>> byPath;
    std::set<std::string> warned;
  } shaders;

  // The default font, loaded once per font folder (a failure too, so labels do not retry it every frame).
  struct Fonts {
    std::string directory;
    std::shared_ptr<Font> font;
    std::string loadedFrom, failure;
    bool tried = false;
  } fonts;

  // The decoded images the asset loaders share.
  TextureCache textures;
  // What an unset texture property samples.
  std::shared_ptr<Texture2D> white;

  // The materials renderers without one of their own draw with, one per renderer class.
  struct StockMaterials {
    std::shared_ptr<Material> mesh, sprite, shape, particles, text;
    bool textWarned = false;  // text labels that cannot draw say so once
  } stock;
};

}  // namespace pl
