#pragma once
// The one layer that talks to OpenGL 3.3 core / OpenGL ES 3.0 (WebGL2). Everything above it uses these
// calls with plain integer handles, so no other file includes a GL header. With no context attached
// (the null device) every call is a no-op and creation calls return 0: scene logic runs headless.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/RenderState.h"

namespace pl::gl {

enum class Profile { None, DesktopCore, ES3 };
enum class Filter { Point, Bilinear };
enum class Wrap { Repeat, Clamp, Mirror };
enum class PixelFormat { RGBA8, R8 };

// Called by a platform right after it made a context current (and before it destroys it).
void attachContext();
void detachContext();
bool available();
Profile profile();
// Changes each time a context is attached, so objects made in an old context are recreated, not reused.
std::uint64_t contextGeneration();
std::string rendererName();
// "#version ..." and precision lines for the current profile; shader files start after it.
std::string shaderPrelude();

// Waits until the GPU has finished every command sent (benchmarks time whole frames with it).
void finish();

// Drops every GL error raised since the last call; returns the first one's name, or "" when none.
std::string takeError();

// --- textures ---
std::uint32_t createTexture(int width, int height, PixelFormat format, const void* pixels, Filter filter, Wrap wrap);
void updateTexture(std::uint32_t tex, int x, int y, int width, int height, PixelFormat format, const void* pixels);
void setSampling(std::uint32_t tex, Filter filter, Wrap wrap);
void deleteTexture(std::uint32_t tex);
void bindTexture(int unit, std::uint32_t tex);

// --- framebuffers (render textures and the headless screen) ---
struct Framebuffer {
  std::uint32_t fbo = 0, color = 0, depth = 0;
};
Framebuffer createFramebuffer(int width, int height, bool depth, Filter filter, Wrap wrap);
void deleteFramebuffer(Framebuffer& fb);
void bindFramebuffer(std::uint32_t fbo);  // 0 is the context's own surface
void viewport(int x, int y, int width, int height);
void scissor(bool enabled, int x = 0, int y = 0, int width = 0, int height = 0);
void clear(bool color, bool depth, const Color& c);
// Reads RGBA bytes from the bound framebuffer, bottom row first. False without GL.
bool readPixels(int x, int y, int width, int height, Color32* out);

// --- shader programs; attributes sit at fixed locations so every mesh layout fits every program ---
enum Attribute : std::uint32_t { Position = 0, Normal = 1, ColorAttr = 2, TexCoord = 3 };
// Returns 0 and fills log (GL's own messages) on failure.
std::uint32_t createProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log);
void deleteProgram(std::uint32_t program);
void useProgram(std::uint32_t program);
std::vector<ShaderUniform> activeUniforms(std::uint32_t program);
void uniform(std::int32_t loc, float v);
void uniform(std::int32_t loc, const Vec2& v);
void uniform(std::int32_t loc, const Vec3& v);
void uniform(std::int32_t loc, const Vec4& v);
void uniform(std::int32_t loc, const Mat4& m);
void uniform(std::int32_t loc, int v);

// --- vertex data; interleaved layout: position 3f, normal 3f, colour 4ub, uv 2f ---
struct Vertex {
  Vec3 position;
  Vec3 normal;
  Color32 color;
  Vec2 uv;
};
static_assert(sizeof(Vertex) == 36, "interleaved vertex layout");
struct VertexArray {
  std::uint32_t vao = 0, vbo = 0, ibo = 0;
  std::size_t vboBytes = 0, iboBytes = 0;  // capacity, so re-uploads of equal or smaller size reuse
};
VertexArray createVertexArray();
// Replaces the buffers' contents, growing them only when the data no longer fits.
void uploadVertices(VertexArray& va, const Vertex* vertices, std::size_t count, const std::uint32_t* indices,
                    std::size_t indexCount);
void drawTriangles(const VertexArray& va, std::size_t indexCount);  // indexed
// Indexed, the given parts of the index list, in one call where the profile has one.
void drawTriangleRanges(const VertexArray& va, const IndexRange* ranges, std::size_t rangeCount);
void drawTriangleArray(const VertexArray& va, std::size_t vertexCount);  // not indexed
void drawLines(const VertexArray& va, std::size_t vertexCount);
void deleteVertexArray(VertexArray& va);

// --- fixed-function state ---
void setBlend(BlendMode mode);
void setDepth(bool test, bool write);
void setCull(CullMode mode);

// Counts GPU objects alive, so tests and benchmarks can check that steady frames create none.
struct ObjectCounts {
  std::int64_t textures = 0, framebuffers = 0, programs = 0, buffers = 0, created = 0;
};
ObjectCounts objectCounts();
// Flushes the draw calls sent for the renderer's sake (Device::rasterizesOnFlush).
std::uint64_t drawFlushes();

// What the GL layer knows of the context attached to one engine's renderer: it lives in that
// engine's RenderContext, and the calls above use the current engine's.
struct Device {
  Profile profile = Profile::None;
  std::uint64_t generation = 0;  // unique in the process (0: never attached)
  ObjectCounts counts;
  // Mesa's llvmpipe bins a frame's triangles and starts rasterizing them only when the commands
  // are flushed, so without flushes its raster threads sit idle until the frame ends. On it the
  // draw calls flush every kTrianglesPerFlush triangles, and the threads rasterize the frame's
  // first parts while the rest is still being sent.
  bool rasterizesOnFlush = false;
  std::uint64_t trianglesSinceFlush = 0;
  std::uint64_t flushes = 0;  // sent by the draw calls
};
inline constexpr std::uint64_t kTrianglesPerFlush = 16384;

}  // namespace pl::gl
