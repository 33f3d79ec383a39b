#pragma once
// Decoded PNG images, shared by every material and scene that names the same file. An entry is
// found by the file it resolves to, so "materials/./TapHint.png" and "materials/TapHint.png" are
// one image; the decoded pixels of all entries stay within a byte budget. Room for a new image is
// made by dropping images nobody else holds, the least recently asked for first; an image that
// would not fit beside those still in use is refused, before it is decoded.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/DataLimits.h"
#include "engine/render/Texture.h"

namespace pl {

class TextureCache {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = limits::kDecodedImageBytes;

  explicit TextureCache(std::size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes) {}
  // The one the asset loaders share (materials' textures, scene data's texture assets).
  static TextureCache& assets();

  // The image of the PNG file at path; nullptr and a message naming path when it cannot be read
  // or does not fit the budget.
  std::shared_ptr<Texture2D> load(const std::string& path, std::string* error);

  std::size_t budgetBytes() const { return budget_; }
  void setBudgetBytes(std::size_t bytes) { budget_ = bytes; }
  std::size_t bytesHeld() const { return held_; }
  std::size_t size() const { return entries_.size(); }
  void clear();

 private:
  struct Entry {
    std::shared_ptr<Texture2D> texture;
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
  };
  // Drops unused images, oldest first, until `bytes` more fit; false when they still do not.
  bool makeRoom(std::size_t bytes);

  std::size_t budget_;
  std::size_t held_ = 0;
  std::uint64_t clock_ = 0;
  std::map<std::string, Entry> entries_;  // by resolved file
};

}  // namespace pl
