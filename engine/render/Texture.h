#pragma once
// Textures a material can sample: CPU-side images (Texture2D) and off-screen targets (RenderTexture).
// GPU objects are made lazily on first use and remade when the GL context changes; with the null
// device a texture is still a complete CPU image, it simply has no GPU side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace pl {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp, Mirror };  // Mirror = mirrored repeat

// Shared ownership lets a material keep a texture it was handed by reference (a camera's image).
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture() = default;
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  virtual int width() const = 0;
  virtual int height() const = 0;
  // The GL texture to sample, made or refreshed on demand; 0 with the null device.
  virtual std::uint32_t nativeTexture() = 0;

  FilterMode filterMode() const { return filter_; }
  WrapMode wrapMode() const { return wrap_; }
  void setFilterMode(FilterMode f);
  void setWrapMode(WrapMode w);

 protected:
  void applySampling(std::uint32_t tex);
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Repeat;
  bool samplingDirty_ = false;
};

// A CPU-readable RGBA image, row 0 at the bottom (as GL reads and samples it).
class Texture2D final : public Texture {
 public:
  Texture2D(int width, int height, Color32 fill = Color32{0, 0, 0, 0});
  ~Texture2D() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  std::uint32_t nativeTexture() override;

  // Resizing keeps nothing of the old pixels; the GPU texture is remade on next use.
  void resize(int width, int height, Color32 fill = Color32{0, 0, 0, 0});
  Color32 getPixel(int x, int y) const;    // clamped to the edges
  void setPixel(int x, int y, Color32 c);  // ignored outside the image
  const std::vector<Color32>& pixels() const { return pixels_; }
  std::vector<Color32>& mutablePixels() { return pixels_; }  // call apply() after changing them
  // Sends the CPU pixels to the GPU (now when there is a context, else whenever one appears).
  void apply();
  // Copies a rectangle of the current render target into the image at (destX, destY), clipped to
  // the image. Returns false, with a reason, when there is no GL to read from.
  bool readPixels(int x, int y, int w, int h, int destX, int destY, std::string* error = nullptr);

  static std::shared_ptr<Texture2D> loadPng(const std::string& path, std::string* error);
  // As a scene-data asset: a PNG file, shared through TextureCache::assets(). Throws DataError.
  static constexpr const char* kAssetType = "texture";
  static std::shared_ptr<Texture2D> loadAsset(const std::string& path);

 private:
  void releaseGpu();
  int width_, height_;
  std::vector<Color32> pixels_;
  std::uint32_t tex_ = 0;
  std::uint64_t generation_ = 0;
  bool dirty_ = true;
  std::vector<Color32> readScratch_;
};

// An off-screen colour target with an optional depth buffer. Its size is fixed while created; change
// it with setSize (which releases it) and it is created again on next use.
class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, bool depth = true);
  ~RenderTexture() override;

  int width() const override { return width_; }
  int height() const override { return height_; }
  bool hasDepth() const { return depth_; }
  std::uint32_t nativeTexture() override;

  // True when the GPU objects exist (always false with the null device).
  bool create();
  void release();
  bool isCreated() const;
  void setSize(int width, int height);
  void setDepth(bool depth);
  std::uint32_t framebuffer();  // creates on demand; 0 with the null device

 private:
  int width_, height_;
  bool depth_;
  std::uint32_t fbo_ = 0, color_ = 0, depthBuffer_ = 0;
  std::uint64_t generation_ = 0;
};

// A 1x1 opaque white texture: what an unset texture property samples.
std::shared_ptr<Texture2D> whiteTexture();

}  // namespace pl
