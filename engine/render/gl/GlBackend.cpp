/*
 * Wraps the GL calls the renderer needs and keeps the small per-engine state around them: profile,
 * context generation, object counts and flush bookkeeping. attachContext() must run once a GL
 * context is current; until then, and after detachContext(), creating calls return 0 or an empty
 * handle and the drawing and state calls return at once, which is how the null device works.
 * Objects are made here, used by id, and given back through the matching delete function, which
 * also keeps the counts right. Several functions leave what they touched bound, so callers cannot
 * assume that earlier bindings survive.
 */
#include "engine/render/gl/GlBackend.h"

// Required for: the GL entry points. The web build gets WebGL2 through GLES3; desktops and the
// headless EGL context resolve through libepoxy, which finds the functions of whatever context
// (GLX, EGL, ES or core) is current without a loader call per context.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cstring>

#include "engine/render/RenderContext.h"

namespace pl::gl {
namespace {

// The current engine's view of its GL; null without an engine (the null device).
Device* device() {
  RenderContext* c = RenderContext::find();
  return c ? &c->gl : nullptr;
}
// The device when a context is attached, else null.
Device* liveDevice() {
  Device* d = device();
  return d && d->profile != Profile::None ? d : nullptr;
}
bool live() { return liveDevice() != nullptr; }

// Counts triangles sent; on a renderer that rasterizes on flush, flushes every kTrianglesPerFlush.
void sent(std::size_t triangles) {
  Device* d = liveDevice();
  if (!d || !d->rasterizesOnFlush) return;
  d->trianglesSinceFlush += triangles;
  // The sum starts again from zero after a flush and any excess is dropped, so one huge draw
  // causes one flush, not several.
  if (d->trianglesSinceFlush < kTrianglesPerFlush) return;
  d->trianglesSinceFlush = 0;
  ++d->flushes;
  glFlush();
}

// Generations are handed out once in the process, so an object made in another engine's GL (or
// an older context of this one) never passes for one of the context now attached. An id source,
// not state of any engine.
std::uint64_t nextGeneration() {
  // Atomic, so engines on different threads cannot draw the same number. The first one handed out
  // is 1, which leaves 0 to mean "no engine" in contextGeneration().
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Used for both minifying and magnifying; neither value reads mipmaps, and none are made here.
GLint glFilter(Filter f) { return f == Filter::Point ? GL_NEAREST : GL_LINEAR; }
GLint glWrap(Wrap w) {
  switch (w) {
    case Wrap::Clamp: return GL_CLAMP_TO_EDGE;
    case Wrap::Mirror: return GL_MIRRORED_REPEAT;
    case Wrap::Repeat: break;
  }
  // Outside the switch so that the function returns a value on every path; Repeat arrives here by
  // its break.
  return GL_REPEAT;
}

// GL wants two descriptions: how the texture is stored (internal) and how the caller's bytes are
// laid out (format). An R8 texture takes one byte per pixel and samples as red.
void formatOf(PixelFormat f, GLint& internal, GLenum& format) {
  if (f == PixelFormat::R8) {
    internal = GL_R8;
    format = GL_RED;
  } else {
    internal = GL_RGBA8;
    format = GL_RGBA;
  }
}

// Returns 0 on failure, with the driver's message appended to log under the name of the stage. On
// success the caller owns the shader object.
GLuint compile(GLenum stage, const std::string& src, std::string& log) {
  GLuint sh = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    // At least one character long, so there is a valid buffer even when the driver reports an
    // empty log.
    std::string msg(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(sh, len, nullptr, msg.data());
    log += (stage == GL_VERTEX_SHADER ? "vertex:\n" : "fragment:\n");
    // Appended as a C string, which stops at the terminator and leaves the buffer's padding out of
    // the log.
    log += msg.c_str();
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

}  // namespace

// Call with the GL context already current, since the strings are read from it. Calling it again
// for a new context is the way to replace one: the fresh generation makes ids from before count as
// stale.
void attachContext() {
  Device& s = RenderContext::current("gl::attachContext").gl;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // ES contexts begin their version string with these nine characters, while desktop ones begin
  // with a number. The profile picks the shader header, the depth clear call and whether
  // multi-draw is used.
  s.profile = (version && std::strncmp(version, "OpenGL ES", 9) == 0) ? Profile::ES3 : Profile::DesktopCore;
#ifdef __EMSCRIPTEN__
  s.profile = Profile::ES3;
#endif
  s.generation = nextGeneration();
  // Objects of an earlier context are not deleted one by one, so their counts must not carry over.
  s.counts = ObjectCounts{};
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Mesa's llvmpipe is a software renderer: it draws on the CPU, and sent() hands it work in
  // portions instead of one lump.
  s.rasterizesOnFlush = renderer && std::strstr(renderer, "llvmpipe") != nullptr;
  s.trianglesSinceFlush = 0;
  // Rows are packed without padding. With GL's default alignment of 4, an R8 image 5 pixels wide
  // would be read at 8 bytes per row and come out sheared.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Makes no GL call, so it also works when the context is already gone. Objects are left to go with
// their context.
void detachContext() {
  Device* d = device();
  if (!d) return;
  d->profile = Profile::None;
  // Moves on at detach too, so ids made before it fail the generation check right away.
  d->generation = nextGeneration();
}

bool available() { return live(); }
Profile profile() {
  const Device* d = device();
  return d ? d->profile : Profile::None;
}
// Owners of GL objects store this beside their ids and compare it before they use or delete them.
std::uint64_t contextGeneration() {
  const Device* d = device();
  return d ? d->generation : 0;
}

// Queries GL each time, so the context must be current on the calling thread.
std::string rendererName() {
  if (!live()) return "null device";
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + " / " + (v ? v : "?");
}

// Must stand at the very start of a shader's source, because GLSL accepts nothing but comments and
// white space before #version. The ES version also sets precisions, as fragment shaders there have
// no default one for float.
std::string shaderPrelude() {
  if (profile() == Profile::ES3)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n";
  return "#version 330 core\n";
}

// Blocks until GL has completed all work sent so far, unlike the flush in sent(), which only gets
// it started.
void finish() {
  if (live()) glFinish();
}

// Returns the oldest pending error and clears the later ones with it, so the next call reports
// only what happened in between.
std::string takeError() {
  if (!live()) return "";
  std::string first;
  // Bounded, because glGetError can go on returning errors, for example after a context is lost,
  // and an open loop would then hang.
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (!first.empty()) continue;
    switch (e) {
      case GL_INVALID_ENUM: first = "GL_INVALID_ENUM"; break;
      case GL_INVALID_VALUE: first = "GL_INVALID_VALUE"; break;
      case GL_INVALID_OPERATION: first = "GL_INVALID_OPERATION"; break;
      case GL_INVALID_FRAMEBUFFER_OPERATION: first = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
      case GL_OUT_OF_MEMORY: first = "GL_OUT_OF_MEMORY"; break;
      default: first = "GL error " + std::to_string(e); break;
    }
  }
  return first;
}

// --- textures ---

std::uint32_t createTexture(int width, int height, PixelFormat format, const void* pixels, Filter filter, Wrap wrap) {
  // Null pixels reserve storage with undefined contents, as createFramebuffer does for its colour
  // texture. The new texture stays bound on the active unit and displaces what was there.
  Device* d = liveDevice();
  if (!d || width <= 0 || height <= 0) return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  GLint internal;
  GLenum fmt;
  formatOf(format, internal, fmt);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, fmt, GL_UNSIGNED_BYTE, pixels);
  // GL's default minifying filter expects mipmaps; a texture with only level 0 would be incomplete
  // and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(wrap));
  ++d->counts.textures;
  ++d->counts.created;
  return tex;
}

// The rectangle must lie inside the texture and the format must match the one it was created with;
// storage is neither grown nor converted here.
void updateTexture(std::uint32_t tex, int x, int y, int width, int height, PixelFormat format, const void* pixels) {
  if (!live() || !tex) return;
  GLint internal;
  GLenum fmt;
  formatOf(format, internal, fmt);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, fmt, GL_UNSIGNED_BYTE, pixels);
}

// Filter and wrap belong to the texture object, not to the unit, so they hold wherever it is bound
// later.
void setSampling(std::uint32_t tex, Filter filter, Wrap wrap) {
  if (!live() || !tex) return;
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(wrap));
}

// The id must come from the context now attached. Callers check the generation first, since the
// number alone does not tell.
void deleteTexture(std::uint32_t tex) {
  Device* d = liveDevice();
  if (!d || !tex) return;
  GLuint t = tex;
  glDeleteTextures(1, &t);
  --d->counts.textures;
}

// Leaves the given unit active, so a later createTexture, updateTexture or setSampling binds its
// texture on that unit. An id of 0 unbinds.
void bindTexture(int unit, std::uint32_t tex) {
  if (!live()) return;
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, tex);
}

// --- framebuffers ---

Framebuffer createFramebuffer(int width, int height, bool depth, Filter filter, Wrap wrap) {
  // An empty handle with all ids 0 is the failure result, which RenderTexture::create() recognises
  // by fbo.
  Framebuffer fb;
  Device* d = liveDevice();
  if (!d || width <= 0 || height <= 0) return fb;
  // Goes through createTexture, so one framebuffer adds 1 to the texture count and 2 to the total
  // of objects created.
  fb.color = createTexture(width, height, PixelFormat::RGBA8, nullptr, filter, wrap);
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  fb.fbo = id;
  // Stays bound on return; the caller has to bind its own drawing target again.
  glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.color, 0);
  if (depth) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    fb.depth = rb;
    // A renderbuffer rather than a texture: depth serves the depth test here and cannot be sampled
    // afterwards.
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
  }
  ++d->counts.framebuffers;
  ++d->counts.created;
  return fb;
}

void deleteFramebuffer(Framebuffer& fb) {
  if (Device* d = liveDevice()) {
    if (fb.fbo) {
      GLuint id = fb.fbo;
      glDeleteFramebuffers(1, &id);
      --d->counts.framebuffers;
    }
    if (fb.depth) {
      GLuint rb = fb.depth;
      glDeleteRenderbuffers(1, &rb);
    }
    // Deletes the colour texture too, so a material must not go on using its id.
    deleteTexture(fb.color);
  }
  // Reset even without a context, so the handle cannot be deleted twice.
  fb = Framebuffer{};
}

void bindFramebuffer(std::uint32_t fbo) {
  if (live()) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void viewport(int x, int y, int width, int height) {
  if (live()) glViewport(x, y, width, height);
}

// The box is set only when enabling; it counts from the bottom left of the target, in pixels.
void scissor(bool enabled, int x, int y, int width, int height) {
  if (!live()) return;
  if (enabled) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void clear(bool color, bool depth, const Color& c) {
  if (!live() || (!color && !depth)) return;
  GLbitfield bits = 0;
  if (color) {
    glClearColor(c.r, c.g, c.b, c.a);
    // Write masks apply to clears as well, so a mask left off by an earlier draw would keep the
    // old contents. Both this mask and the depth mask below remain on afterwards.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    // ES has only the float version of this call, while desktop GL has long had the double one.
    if (profile() == Profile::ES3) glClearDepthf(1.0f);
    else glClearDepth(1.0);
#endif
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  // The scissor box, when enabled, limits the clear to its rectangle.
  glClear(bits);
}

// Reads from the bound framebuffer, bottom row first. The buffer must have room for width * height
// pixels.
bool readPixels(int x, int y, int width, int height, Color32* out) {
  if (!live() || width <= 0 || height <= 0) return false;
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  return true;
}

// --- programs ---

namespace {

UniformKind uniformKind(std::uint32_t t) {
  switch (t) {
    case GL_FLOAT: return UniformKind::Float;
    case GL_FLOAT_VEC2: return UniformKind::Vec2;
    case GL_FLOAT_VEC3: return UniformKind::Vec3;
    case GL_FLOAT_VEC4: return UniformKind::Vec4;
    case GL_FLOAT_MAT4: return UniformKind::Mat4;
    // Booleans are set through the integer uniform call, so both share one kind.
    case GL_INT:
    case GL_BOOL: return UniformKind::Int;
    case GL_SAMPLER_2D: return UniformKind::Sampler2D;
    default: return UniformKind::Other;
  }
}

}  // namespace

// Builds a program from complete sources, each including its prelude. Returns 0 on any failure
// with the reason in log, and leaves no shader or program object behind in that case.
std::uint32_t createProgram(const std::string& vs, const std::string& fs, std::string& log) {
  Device* d = liveDevice();
  if (!d) {
    log = "no GL context";
    return 0;
  }
  GLuint v = compile(GL_VERTEX_SHADER, vs, log);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, log);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  // Locations take effect at link time, so they are bound before it. Fixed numbers let every
  // vertex array from createVertexArray work with every program.
  glBindAttribLocation(p, Position, "aPosition");
  glBindAttribLocation(p, Normal, "aNormal");
  glBindAttribLocation(p, ColorAttr, "aColor");
  glBindAttribLocation(p, TexCoord, "aTexCoord");
  glLinkProgram(p);
  // Only marks the shaders: GL keeps them while they are attached and frees them together with the
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string msg(static_cast<std::size_t>(len > 0 ? len : 1), '\0');
    glGetProgramInfoLog(p, len, nullptr, msg.data());
    log += msg.c_str();
    glDeleteProgram(p);
    return 0;
  }
  ++d->counts.programs;
  ++d->counts.created;
  return p;
}

void deleteProgram(std::uint32_t program) {
  Device* d = liveDevice();
  if (!d || !program) return;
  glDeleteProgram(program);
  --d->counts.programs;
}

void useProgram(std::uint32_t program) {
  if (live()) glUseProgram(program);
}

// Lists only uniforms the linked shaders really use; the GLSL compiler removes the others, so a
// declared name may be absent.
std::vector<ShaderUniform> activeUniforms(std::uint32_t program) {
  std::vector<ShaderUniform> out;
  if (!live() || !program) return out;
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
    ShaderUniform u;
    u.name.assign(name, static_cast<std::size_t>(len));
    // Arrays report "name[0]"; properties address the first element by the plain name.
    const auto bracket = u.name.find('[');
    if (bracket != std::string::npos) u.name.resize(bracket);
    // Looked up by the name as GL reported it, before the bracket was cut. Members of uniform
    // blocks give -1, which the uniform() setters skip.
    u.location = glGetUniformLocation(program, name);
    u.kind = uniformKind(type);
    out.push_back(std::move(u));
  }
  return out;
}

// Like its overloads, sets the value on the program in use, so useProgram comes first. Negative
// locations are ignored, so a uniform the shader lacks needs no check by the caller.
void uniform(std::int32_t loc, float v) {
  if (live() && loc >= 0) glUniform1f(loc, v);
}
void uniform(std::int32_t loc, const Vec2& v) {
  if (live() && loc >= 0) glUniform2f(loc, v.x, v.y);
}
void uniform(std::int32_t loc, const Vec3& v) {
  if (live() && loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void uniform(std::int32_t loc, const Vec4& v) {
  if (live() && loc >= 0) glUniform4f(loc, v.x, v.y, v.z, v.w);
}
void uniform(std::int32_t loc, const Mat4& m) {
  // GL_FALSE means no transposing: the matrix already lies column by column, as GL expects.
  if (live() && loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, &m[0][0]);
}
void uniform(std::int32_t loc, int v) {
  if (live() && loc >= 0) glUniform1i(loc, v);
}

// --- vertex arrays ---

VertexArray createVertexArray() {
  VertexArray va;
  Device* d = liveDevice();
  if (!d) return va;
  // Used twice: first for the one vertex array id, then overwritten with the two buffer ids.
  GLuint ids[2] = {0, 0};
  glGenVertexArrays(1, ids);
  va.vao = ids[0];
  glGenBuffers(2, ids);
  va.vbo = ids[0];
  va.ibo = ids[1];
  glBindVertexArray(va.vao);
  // Must be bound before the attribute pointers are set, because each pointer call records the
  // buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, va.vbo);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(Position);
  glVertexAttribPointer(Position, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(Normal);
  glVertexAttribPointer(Normal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(ColorAttr);
  // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(ColorAttr, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  glEnableVertexAttribArray(TexCoord);
  glVertexAttribPointer(TexCoord, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, va.ibo);  // recorded in the VAO
  // Unbound before anything else binds an index buffer, which would otherwise replace the one
  // recorded here.
  glBindVertexArray(0);
  d->counts.buffers += 2;
  ++d->counts.created;
  return va;
}

void uploadVertices(VertexArray& va, const Vertex* vertices, std::size_t count, const std::uint32_t* indices,
                    std::size_t indexCount) {
  if (!live() || !va.vao) return;
  // The index buffer binding is part of the vertex array, so this bind also makes va.ibo the
  // target of the index upload below.
  glBindVertexArray(va.vao);
  const std::size_t vbytes = count * sizeof(Vertex);
  glBindBuffer(GL_ARRAY_BUFFER, va.vbo);
  // Storage grows but never shrinks: uploads of 100, 60 and then 80 vertices allocate once and
  // overwrite twice. A count of 0 leaves the old data in place, so the draw count decides what is
  // shown.
  if (vbytes > va.vboBytes) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), vertices, GL_DYNAMIC_DRAW);
    va.vboBytes = vbytes;
  } else if (vbytes > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices);
  }
  const std::size_t ibytes = indexCount * sizeof(std::uint32_t);
  if (ibytes > va.iboBytes) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), indices, GL_DYNAMIC_DRAW);
    va.iboBytes = ibytes;
  } else if (ibytes > 0) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices);
  }
  glBindVertexArray(0);
}

void drawTriangles(const VertexArray& va, std::size_t indexCount) {
  // The count comes from the caller and must not exceed what uploadVertices last sent, as the
  // buffer may hold older indices beyond it.
  if (!live() || !va.vao || indexCount == 0) return;
  glBindVertexArray(va.vao);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  // Three indices make a triangle: 36 indices count as 12.
  sent(indexCount / 3);
}

// Draws chosen parts of one index buffer under a single vertex array bind. first and count are in
// indices, and each range should hold whole triangles.
void drawTriangleRanges(const VertexArray& va, const IndexRange* ranges, std::size_t rangeCount) {
  if (!live() || !va.vao || rangeCount == 0) return;
  glBindVertexArray(va.vao);
  std::size_t indices = 0;
  for (std::size_t i = 0; i < rangeCount; ++i) indices += ranges[i].count;
  sent(indices / 3);
  auto offset = [](const IndexRange& r) {
    // With an index buffer bound, GL takes this pointer as a byte offset into it: first = 300
    // gives 1200.
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t));
  };
#ifndef __EMSCRIPTEN__
  if (profile() == Profile::DesktopCore) {
    // One call for up to a batch of ranges: the driver checks its state once per call.
    constexpr std::size_t kBatch = 16;
    // Fixed arrays on the stack, so no memory is allocated per draw; 40 ranges go out as calls of
    // 16, 16 and 8.
    GLsizei counts[kBatch];
    const void* offsets[kBatch];
    for (std::size_t at = 0; at < rangeCount; at += kBatch) {
      const std::size_t n = std::min(kBatch, rangeCount - at);
      for (std::size_t i = 0; i < n; ++i) {
        counts[i] = static_cast<GLsizei>(ranges[at + i].count);
        offsets[i] = offset(ranges[at + i]);
      }
      glMultiDrawElements(GL_TRIANGLES, counts, GL_UNSIGNED_INT, offsets, static_cast<GLsizei>(n));
    }
    glBindVertexArray(0);
    return;
  }
#endif
  // OpenGL ES 3.0 has no multi-draw.
  for (std::size_t i = 0; i < rangeCount; ++i)
    if (ranges[i].count > 0)
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ranges[i].count), GL_UNSIGNED_INT, offset(ranges[i]));
  glBindVertexArray(0);
}

// Takes vertices in stored order, three to a triangle, and ignores the index buffer.
void drawTriangleArray(const VertexArray& va, std::size_t vertexCount) {
  if (!live() || !va.vao || vertexCount == 0) return;
  glBindVertexArray(va.vao);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexCount));
  glBindVertexArray(0);
  sent(vertexCount / 3);
}

// Each pair of vertices is a separate segment. Lines are left out of the triangle count that
// triggers flushes.
void drawLines(const VertexArray& va, std::size_t vertexCount) {
  if (!live() || !va.vao || vertexCount == 0) return;
  glBindVertexArray(va.vao);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertexCount));
  glBindVertexArray(0);
}

void deleteVertexArray(VertexArray& va) {
  Device* d = liveDevice();
  if (d && va.vao) {
    GLuint vao = va.vao;
    glDeleteVertexArrays(1, &vao);
    GLuint bufs[2] = {va.vbo, va.ibo};
    glDeleteBuffers(2, bufs);
    d->counts.buffers -= 2;
  }
  // Clears the recorded buffer sizes as well; a handle reused with old sizes would skip allocating
  // its new storage.
  va = VertexArray{};
}

// --- state ---

void setBlend(BlendMode mode) {
  if (!live()) return;
  switch (mode) {
    case BlendMode::Opaque: glDisable(GL_BLEND); return;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that the target's coverage stays right: half-transparent over
      // opaque gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.5 * 0.5 + 0.5 = 0.75
      // and leave an off-screen image partly see-through.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      // Adds the source scaled by its alpha and never darkens the target, so the order of such
      // draws does not matter until values saturate.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      return;
    case BlendMode::Premultiplied:
      glEnable(GL_BLEND);
      // Expects colours already multiplied by their alpha; multiplying again here would darken
      // soft edges.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
  }
}

void setDepth(bool test, bool write) {
  if (!live()) return;
  if (test) {
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so the same geometry can be drawn again in a later pass.
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // GL writes no depth while the test is disabled, so write has an effect only together with test.
  glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void setCull(CullMode mode) {
  if (!live()) return;
  if (mode == CullMode::Off) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  // Names the side to drop, not the one to keep. Which side is the front follows from the winding
  // order, counter-clockwise by GL's default.
  glCullFace(mode == CullMode::Back ? GL_BACK : GL_FRONT);
}

// Uses device() rather than liveDevice(), so the counts can still be read after detachContext();
// the next attach resets them.
ObjectCounts objectCounts() {
  const Device* d = device();
  return d ? d->counts : ObjectCounts{};
}

// Unlike the object counts, this total is not reset by attachContext().
std::uint64_t drawFlushes() {
  const Device* d = device();
  return d ? d->flushes : 0;
}

}  // namespace pl::gl
