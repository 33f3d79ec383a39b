/*
 * Keeps pixels on the CPU and mirrors them into GL only when someone asks for a native texture or
 * framebuffer. Setters record the new state and raise a flag or release the GPU object; the next
 * nativeTexture() or framebuffer() call then creates, uploads or adjusts what is out of date. Each
 * GPU id is stored with the context generation it was made under, and an id from another
 * generation counts as gone. Off-screen targets follow the same pattern, except that their
 * contents live only in GL and are lost on release.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/core/DataError.h"

#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/RenderContext.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {
gl::Filter toGl(FilterMode f) { return f == FilterMode::Point ? gl::Filter::Point : gl::Filter::Bilinear; }
gl::Wrap toGl(WrapMode w) {
  return w == WrapMode::Clamp ? gl::Wrap::Clamp : (w == WrapMode::Mirror ? gl::Wrap::Mirror : gl::Wrap::Repeat);
}
// A GPU object made under an older context is gone with it: never delete it in the new one.
bool current(std::uint64_t generation) { return generation == gl::contextGeneration() && gl::available(); }
}  // namespace

// The flag stays up once raised, so switching away and back before the next use costs one
// redundant GL call and nothing else.
void Texture::setFilterMode(FilterMode f) {
  if (f != filter_) samplingDirty_ = true;
  filter_ = f;
}
void Texture::setWrapMode(WrapMode w) {
  if (w != wrap_) samplingDirty_ = true;
  wrap_ = w;
}
// Clearing the flag with tex 0 loses nothing, because creating the GL object passes the current
// filter and wrap anyway.
void Texture::applySampling(std::uint32_t tex) {
  if (samplingDirty_ && tex) gl::setSampling(tex, toGl(filter_), toGl(wrap_));
  samplingDirty_ = false;
}

// --- Texture2D ---

Texture2D::Texture2D(int width, int height, Color32 fill)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Texture2D::~Texture2D() { releaseGpu(); }

// An id from an older context is dropped without a GL call: the same number may name a different
// object in the present context.
void Texture2D::releaseGpu() {
  if (tex_ && current(generation_)) gl::deleteTexture(tex_);
  tex_ = 0;
}

// Sizes below 1 become 1, as in the constructor, so the pixel array is never empty and the clamps
// in getPixel keep a valid range.
void Texture2D::resize(int width, int height, Color32 fill) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
  // updateTexture only overwrites texels of a texture whose size is fixed, so a new size needs a
  // new GL object.
  releaseGpu();
  dirty_ = true;
}

Color32 Texture2D::getPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Rows lie one after another from the bottom: in an image 4 wide, pixel (2, 1) is element 1 * 4
  // + 2 = 6.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Texture2D::setPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
  // Only marks the image; many setPixel calls in a row cost a single upload at the next
  // nativeTexture().
  dirty_ = true;
}

// Without a context nativeTexture() returns before it touches the flag, so the upload stays
// pending.
void Texture2D::apply() {
  dirty_ = true;
  nativeTexture();
}

std::uint32_t Texture2D::nativeTexture() {
  if (!gl::available()) return 0;
  // Forgetting the stale id sends control into the creation branch below, which rebuilds the
  // texture from the CPU pixels.
  if (tex_ && !current(generation_)) tex_ = 0;
  if (!tex_) {
    tex_ = gl::createTexture(width_, height_, gl::PixelFormat::RGBA8, pixels_.data(), toGl(filter_), toGl(wrap_));
    generation_ = gl::contextGeneration();
    dirty_ = false;
    // Creation has just passed pixels, filter and wrap, so neither flag has work left.
    samplingDirty_ = false;
  } else if (dirty_) {
    gl::updateTexture(tex_, 0, 0, width_, height_, gl::PixelFormat::RGBA8, pixels_.data());
    dirty_ = false;
  }
  applySampling(tex_);
  return tex_;
}

// The source rectangle is in the render target's coordinates, the destination in the image's.
// Pixels arrive on the CPU side first; the GPU copy follows at the next nativeTexture().
bool Texture2D::readPixels(int x, int y, int w, int h, int destX, int destY, std::string* error) {
  if (!gl::available()) {
    if (error) *error = "cannot read pixels: no GL context (null device)";
    return false;
  }
  // Clip against the image so the copy never writes outside it.
  if (destX < 0) {
    // The source origin moves with the clipped edge so the remaining pixels keep their place:
    // destX = -3 with w = 10 reads from x + 3, 7 wide, into column 0.
    x -= destX;
    w += destX;
    destX = 0;
  }
  if (destY < 0) {
    y -= destY;
    h += destY;
    destY = 0;
  }
  w = std::min(w, width_ - destX);
  h = std::min(h, height_ - destY);
  // A rectangle that misses the image entirely is a success with nothing copied, not an error.
  if (w <= 0 || h <= 0) return true;
  readScratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // GL reads from whichever framebuffer is bound, so the drawing target is bound again first.
  Graphics::bindCurrentTarget();
  gl::readPixels(x, y, w, h, readScratch_.data());
  // GL delivers the rows packed at width w while the image's rows are width_ apart, hence the
  // scratch buffer and the copy row by row.
  for (int row = 0; row < h; ++row)
    std::copy_n(readScratch_.begin() + static_cast<std::ptrdiff_t>(row) * w, w,
                pixels_.begin() + static_cast<std::ptrdiff_t>(destY + row) * width_ + destX);
  dirty_ = true;
  return true;
}

// Decodes afresh on every call and shares nothing; loadAsset is the route through the cache.
std::shared_ptr<Texture2D> Texture2D::loadPng(const std::string& path, std::string* error) {
  Image img;
  if (!readPng(path, img, error)) return nullptr;
  auto tex = std::make_shared<Texture2D>(img.width, img.height);
  tex->pixels_ = std::move(img.pixels);
  return tex;
}

std::shared_ptr<Texture2D> Texture2D::loadAsset(const std::string& path) {
  std::string err;
  auto t = TextureCache::assets().load(path, &err);
  // The cache reports failure by nullptr and message; here that becomes the exception.
  if (!t) throw DataError(err);
  return t;
}

std::shared_ptr<Texture2D> whiteTexture() { return RenderContext::current("whiteTexture").white; }

// --- RenderTexture ---

RenderTexture::RenderTexture(int width, int height, bool depth)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), depth_(depth) {}

RenderTexture::~RenderTexture() {
  Graphics::forgetTarget(this);
  release();
}

// A non-zero fbo_ alone proves nothing, since it survives a context change until create() or
// release() overwrites it.
bool RenderTexture::isCreated() const { return fbo_ != 0 && current(generation_); }

// Safe to call before every use: an existing target returns early. After a context change the old
// ids are overwritten rather than deleted, and the new target starts without the earlier picture.
bool RenderTexture::create() {
  if (!gl::available()) return false;
  if (isCreated()) return true;
  gl::Framebuffer fb = gl::createFramebuffer(width_, height_, depth_, toGl(filter_), toGl(wrap_));
  fbo_ = fb.fbo;
  color_ = fb.color;
  depthBuffer_ = fb.depth;
  generation_ = gl::contextGeneration();
  samplingDirty_ = false;
  Graphics::bindCurrentTarget();  // creating bound the new framebuffer; restore the drawing target
  return fbo_ != 0;
}

void RenderTexture::release() {
  if (fbo_ && current(generation_)) {
    gl::Framebuffer fb{fbo_, color_, depthBuffer_};
    gl::deleteFramebuffer(fb);
  }
  // Zeroed in either case, so a second release() does nothing.
  fbo_ = color_ = depthBuffer_ = 0;
}

void RenderTexture::setSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Compared after clamping, so asking a 1x1 target for 0x0 keeps it and its contents.
  if (width == width_ && height == height_) return;
  release();
  width_ = width;
  height_ = height;
}

void RenderTexture::setDepth(bool depth) {
  if (depth == depth_) return;
  // The depth buffer is attached at creation, so changing it means building the framebuffer again.
  release();
  depth_ = depth;
}

std::uint32_t RenderTexture::framebuffer() {
  create();
  return isCreated() ? fbo_ : 0;
}

std::uint32_t RenderTexture::nativeTexture() {
  if (!create()) return 0;
  applySampling(color_);
  return color_;
}

}  // namespace pl
