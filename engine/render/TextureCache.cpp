/*
 * Loads PNG files into textures and hands the same texture to everyone who asks for the same file.
 * A load looks up the resolved file key, and on a miss reads the file, takes the size from the
 * PNG, makes room in the budget and only then decodes. held_ is the sum of the entries' byte
 * counts, and a clock that rises with each hit or insert orders them by last use.
 */
#include "engine/render/TextureCache.h"

#include "engine/core/AssetPath.h"
#include "engine/core/FileText.h"
#include "engine/render/Image.h"
#include "engine/render/RenderContext.h"

namespace pl {

namespace {
// Rounded up: "1 KB" rather than "0 MB" for a small image.
std::string sizeText(std::size_t bytes) {
  // The unit is chosen before rounding: 1,048,575 bytes read "1024 KB", one byte more "1 MB", and
  // one more again "2 MB".
  if (bytes < (std::size_t(1) << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
  return std::to_string((bytes + (std::size_t(1) << 20) - 1) >> 20) + " MB";
}
}  // namespace

TextureCache& TextureCache::assets() { return RenderContext::current("TextureCache", __func__).textures; }

// Textures held elsewhere live on through their own shared pointers but no longer count here;
// loading their file again decodes a second copy.
void TextureCache::clear() {
  entries_.clear();
  held_ = 0;
}

// Entries already dropped stay dropped even when the result is false.
bool TextureCache::makeRoom(std::size_t bytes) {
  while (held_ + bytes > budget_) {
    auto oldest = entries_.end();
    // A use count of 1 means the map holds the only reference. Erasing an entry in use would free
    // no memory, yet take its bytes off the count.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->second.texture.use_count() == 1 &&
          (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
        oldest = it;
    if (oldest == entries_.end()) return false;
    held_ -= oldest->second.bytes;
    entries_.erase(oldest);
  }
  return true;
}

std::shared_ptr<Texture2D> TextureCache::load(const std::string& path, std::string* error) {
  // The file itself, so every spelling finds one entry.
  const std::string key = assetFileKey(path);
  if (auto it = entries_.find(key); it != entries_.end()) {
    // A hit reads nothing from disk, so a file changed since its first load keeps its old image.
    it->second.lastUse = ++clock_;
    return it->second.texture;
  }
  const FileText file = readFileText(path);
  if (!file.ok()) {
    if (error) *error = path + ": cannot read PNG (" + file.problem() + ")";
    return nullptr;
  }
  int width = 0, height = 0;
  if (!pngSize(path, file.text, width, height, error)) return nullptr;
  // Decoded size, not file size: 100x50 pixels at 4 bytes each count as 20,000 bytes.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(Color32);
  if (!makeRoom(bytes)) {
    if (error)
      *error = path + ": cannot load the image (" + std::to_string(width) + "x" + std::to_string(height) +
               " pixels take " + sizeText(bytes) + " decoded; the images in use take " + sizeText(held_) + " of the " +
               sizeText(budget_) + " budget)";
    return nullptr;
  }
  Image image;
  if (!decodePng(path, file.text, image, error)) return nullptr;
  auto texture = std::make_shared<Texture2D>(image.width, image.height);
  // No apply() is needed: a new Texture2D starts out marked for upload.
  texture->mutablePixels() = std::move(image.pixels);
  entries_[key] = Entry{texture, bytes, ++clock_};
  held_ += bytes;
  return texture;
}

}  // namespace pl
