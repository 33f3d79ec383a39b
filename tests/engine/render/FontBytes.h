#pragma once
// Test helper: a TrueType font's bytes, changed in place by table and glyph, with its checksums
// recomputed afterwards so that only a check of the offsets themselves can tell the damage.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pl::test {

// A font file's bytes with its tables found by tag; every change recomputes the checksums.
class FontBytes {
 public:
  explicit FontBytes(std::string bytes) : d(std::move(bytes)) {}
  std::string d;

  std::uint32_t u16(std::size_t at) const {
    return (std::uint32_t(static_cast<unsigned char>(d[at])) << 8) | static_cast<unsigned char>(d[at + 1]);
  }
  std::uint32_t u32(std::size_t at) const { return (u16(at) << 16) | u16(at + 2); }
  void set16(std::size_t at, std::uint32_t v) {
    d[at] = static_cast<char>(v >> 8);
    d[at + 1] = static_cast<char>(v);
  }
  void set32(std::size_t at, std::uint32_t v) {
    set16(at, v >> 16);
    set16(at + 2, v & 0xffff);
  }
  std::size_t tables() const { return u16(4); }
  std::size_t record(const std::string& tag) const {
    for (std::size_t i = 0; i < tables(); ++i)
      if (d.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    ADD_FAILURE() << "no '" << tag << "' table";
    return 12;
  }
  std::size_t table(const std::string& tag) const { return u32(record(tag) + 8); }
  std::size_t length(const std::string& tag) const { return u32(record(tag) + 12); }

  // The Unicode map stb_truetype reads (the last Unicode record's).
  std::size_t unicodeMap() const {
    const std::size_t cmap = table("cmap");
    std::size_t map = 0;
    for (std::size_t i = 0; i < u16(cmap + 2); ++i) {
      const std::size_t rec = cmap + 4 + 8 * i;
      if (u16(rec) == 0 || (u16(rec) == 3 && (u16(rec + 2) == 1 || u16(rec + 2) == 10))) map = cmap + u32(rec + 4);
    }
    return map;
  }
  // Points every Unicode record at the first format-4 map, so that it is the one read.
  std::size_t useSegmentMap() {
    const std::size_t cmap = table("cmap");
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < u16(cmap + 2) && !offset; ++i)
      if (u16(cmap + u32(cmap + 8 + 8 * i)) == 4) offset = u32(cmap + 8 + 8 * i);
    EXPECT_NE(offset, 0u) << "the font has no format-4 map";
    for (std::size_t i = 0; i < u16(cmap + 2); ++i) set32(cmap + 8 + 8 * i, offset);
    return cmap + offset;
  }
  bool longOffsets() const { return u16(table("head") + 50) == 1; }
  std::size_t glyphOffset(std::uint32_t g) const {
    const std::size_t loca = table("loca");
    return longOffsets() ? u32(loca + 4 * g) : 2 * u16(loca + 2 * g);
  }
  void setGlyphOffset(std::uint32_t g, std::uint32_t offset) {
    const std::size_t loca = table("loca");
    if (longOffsets()) set32(loca + 4 * g, offset);
    else set16(loca + 2 * g, offset / 2);
  }
  std::size_t glyph(std::uint32_t g) const { return table("glyf") + glyphOffset(g); }
  std::uint32_t glyphCount() const { return u16(table("maxp") + 4); }
  // The first glyph whose contour count passes the test.
  std::uint32_t firstGlyph(const std::function<bool(int)>& contours) const {
    for (std::uint32_t g = 0; g + 1 < glyphCount(); ++g)
      if (glyph(g) != glyph(g + 1) && contours(static_cast<std::int16_t>(u16(glyph(g))))) return g;
    ADD_FAILURE() << "no such glyph";
    return 0;
  }

  // Each table's checksum as the format defines it, and the whole file's adjustment in 'head'.
  void fixChecksums() {
    if (d.size() < 12 || 12 + 16 * tables() > d.size()) return;  // no directory to go by
    const auto sum = [&](std::size_t off, std::size_t len) {
      std::uint32_t s = 0;
      for (std::size_t at = off; at < off + len; at += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b)
          word = (word << 8) | (at + b < off + len && at + b < d.size() ? static_cast<unsigned char>(d[at + b]) : 0u);
        s += word;
      }
      return s;
    };
    const std::size_t head = table("head");
    set32(head + 8, 0);
    for (std::size_t i = 0; i < tables(); ++i) {
      const std::size_t rec = 12 + 16 * i;
      if (u32(rec + 8) + static_cast<std::uint64_t>(u32(rec + 12)) <= d.size())
        set32(rec + 4, sum(u32(rec + 8), u32(rec + 12)));
    }
    set32(head + 8, 0xB1B0AFBAu - sum(0, d.size()));
  }
};

}  // namespace pl::test
