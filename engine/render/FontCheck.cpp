/*
 * Walks a font file's tables the way stb_truetype will read them and returns the first problem
 * found as a sentence, or an empty string. The steps run in a fixed order, directory, headers,
 * glyph index, glyphs and character map, because each relies on ranges and counts the earlier ones
 * established. Offsets from the file are compared with the table's bounds before they are
 * followed. A problem at any depth throws a Damage, which ends the walk and is turned into the
 * returned text at the entry point.
 */
#include "engine/render/FontCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/DataLimits.h"

namespace pl {
namespace {

// Thrown to leave the nested checks at once; fontFileProblem catches it, so it does not reach
// callers.
struct Damage {
  std::string message;
};

// Being noreturn, it lets the code after a failed condition rely on that condition. A short head
// table reads: the font file is damaged (its 'head' table: it is shorter than 54 bytes).
[[noreturn]] void damaged(const char* tag, const std::string& what) {
  throw Damage{std::string("the font file is damaged (its '") + tag + "' table: " + what + ")"};
}

std::string glyphName(std::uint32_t g) { return "glyph " + std::to_string(g); }

std::string codepointName(std::uint32_t cp) {
  // Room for the longest case: U+, eight hex digits and the terminator take 11 characters.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// A half-open range. The offsets are 64 bits wide so that adding 32-bit values from the file
// cannot wrap.
struct Table {
  std::uint64_t begin = 0, end = 0;  // bytes of the file
  bool present = false;
  std::uint64_t size() const { return end - begin; }
};

// What a composite glyph needs to know of a glyph it places: the range of the coordinates its
// outline's vertices take (0 included: stb_truetype transforms a line's unused control point too)
// and how many vertices it allocates.
struct GlyphFacts {
  // Checking marks a glyph whose components are still being walked, so meeting it again means a
  // cycle. Checked lets a glyph shared by many composites be walked once.
  enum State : std::uint8_t { Unchecked, Checking, Checked } state = Unchecked;
  int depth = 0;  // levels of composites below it
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::uint64_t vertices = 0;
};

class Checker {
 public:
  Checker(const unsigned char* data, std::size_t size) : d_(data), n_(size) {}

  void run() {
    readDirectory();
    checkHeaders();
    checkGlyphIndex();
    // Sized once, before the first checkGlyph: the recursion holds references to entries, which a
    // later resize would invalidate.
    facts_.assign(numGlyphs_, GlyphFacts{});
    for (std::uint32_t g = 0; g < numGlyphs_; ++g) checkGlyph(g, 0);
    checkCharacterMap();
  }

 private:
  // These readers do no bounds check; the caller must have proved the range first. Values are
  // big-endian: 01 02 reads as 258, and FF FE as -2 through s16.
  std::uint32_t u8(std::uint64_t at) const { return d_[at]; }
  std::uint32_t u16(std::uint64_t at) const { return (std::uint32_t(d_[at]) << 8) | d_[at + 1]; }
  std::int32_t s16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::uint64_t at) const { return (u16(at) << 16) | u16(at + 2); }

  // Bytes [at, at + length) lie inside the table, else the font is damaged in the way `what` says.
  static void need(const Table& t, const char* tag, std::uint64_t at, std::uint64_t length, const std::string& what) {
    // The start is compared with the end first, so the subtraction cannot wrap, and no sum of
    // start and length is formed that could.
    if (at < t.begin || at > t.end || length > t.end - at) damaged(tag, what);
  }

  // As need, for bytes of glyph g; `what` follows the glyph's name. Checked per point: the
  // message is made only when it is needed.
  static void needInGlyph(const Table& body, std::uint64_t at, std::uint64_t length, std::uint32_t g,
                          const char* what) {
    if (at < body.begin || at > body.end || length > body.end - at) damaged("glyf", glyphName(g) + what);
  }

  void readDirectory() {
    // Comes before any read, since the version and table count lie in these 12 bytes. It also
    // covers an empty file.
    if (n_ < 12) throw Damage{"not a TrueType font"};
    const std::uint32_t version = u32(0);
    if (version == 0x4F54544Fu /* OTTO */)
      throw Damage{"not a TrueType font (its outlines are CFF, which is not read)"};
    if (version == 0x74746366u /* ttcf */)
      throw Damage{"not a TrueType font (a collection of fonts, which is not read)"};
    if (version != 0x00010000u && version != 0x74727565u /* true */) throw Damage{"not a TrueType font"};
    // stb_truetype keeps offsets in ints.
    if (n_ > 0x7fffffffu) throw Damage{"the font file is too large"};
    // Each directory record takes 16 bytes after the 12-byte header, so 10 tables need 172 bytes.
    const std::uint32_t tables = u16(4);
    if (tables == 0 || 12 + 16ull * tables > n_)
      throw Damage{"not a TrueType font (its table directory runs past the end)"};
    struct Wanted {
      const char* tag;
      Table* table;
    } wanted[] = {{"head", &head_}, {"hhea", &hhea_}, {"maxp", &maxp_}, {"hmtx", &hmtx_},
                  {"cmap", &cmap_}, {"loca", &loca_}, {"glyf", &glyf_}};
    for (std::uint32_t i = 0; i < tables; ++i) {
      const std::uint64_t rec = 12 + 16ull * i;
      // The tag may end up in a message, so unprintable bytes are replaced. None of the wanted
      // tags holds a '?', so this cannot create a match.
      std::string name(reinterpret_cast<const char*>(d_ + rec), 4);
      for (char& c : name)
        if (c < ' ' || c > '~') c = '?';
      // Applies to every table in the directory, even those not wanted here. The sum is 64-bit, so
      // a huge offset cannot wrap back into the file.
      const std::uint64_t offset = u32(rec + 8), length = u32(rec + 12);
      if (offset + length > n_) throw Damage{"the font file is cut short (its '" + name + "' table runs past the end)"};
      // stb_truetype reads the first record of a tag.
      for (Wanted& w : wanted)
        if (name == w.tag && !w.table->present) *w.table = Table{offset, offset + length, true};
    }
    for (const Wanted& w : wanted)
      if (!w.table->present) throw Damage{std::string("the font file is damaged (it has no '") + w.tag + "' table)"};
  }

  void checkHeaders() {
    need(head_, "head", head_.begin, 54, "it is shorter than 54 bytes");
    const std::uint32_t unitsPerEm = u16(head_.begin + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
      damaged("head", std::to_string(unitsPerEm) + " units per em, not 16 to 16384");
    // Chooses the width of the 'loca' entries, so it must be known before glyphOffset is called.
    longOffsets_ = u16(head_.begin + 50);
    if (longOffsets_ > 1) damaged("head", "glyph index format " + std::to_string(longOffsets_) + ", not 0 or 1");

    need(maxp_, "maxp", maxp_.begin, 6, "it is shorter than 6 bytes");
    numGlyphs_ = u16(maxp_.begin + 4);
    if (numGlyphs_ == 0) damaged("maxp", "the font has no glyphs");

    need(hhea_, "hhea", hhea_.begin, 36, "it is shorter than 36 bytes");
    const std::int32_t ascent = s16(hhea_.begin + 4), descent = s16(hhea_.begin + 6);
    // The scale for a pixel height divides by ascent - descent.
    if (ascent <= descent)
      damaged("hhea", "the ascent " + std::to_string(ascent) + " is not above the descent " + std::to_string(descent));
    // The first numMetrics_ glyphs have an advance and a bearing, 4 bytes; the rest have a bearing
    // of 2 bytes and share the last advance, so there must be at least one. 100 glyphs with 60
    // metrics need 240 + 80 = 320 bytes.
    numMetrics_ = u16(hhea_.begin + 34);
    if (numMetrics_ == 0 || numMetrics_ > numGlyphs_)
      damaged("hhea",
              std::to_string(numMetrics_) + " horizontal metrics for " + std::to_string(numGlyphs_) + " glyphs");
    need(hmtx_, "hmtx", hmtx_.begin, 4ull * numMetrics_ + 2ull * (numGlyphs_ - numMetrics_),
         "it holds fewer metrics than 'hhea' and 'maxp' count");
  }

  // Short entries store half the offset: 150 means byte 300. The result is relative to the start
  // of 'glyf'.
  std::uint64_t glyphOffset(std::uint32_t g) const {
    return longOffsets_ ? u32(loca_.begin + 4ull * g) : 2ull * u16(loca_.begin + 2ull * g);
  }

  void checkGlyphIndex() {
    // One entry more than there are glyphs, because a glyph ends where the next one starts and the
    // last needs an end too.
    need(loca_, "loca", loca_.begin, (longOffsets_ ? 4ull : 2ull) * (numGlyphs_ + 1ull),
         "it has fewer than " + std::to_string(numGlyphs_ + 1ull) + " entries");
    for (std::uint32_t g = 0; g < numGlyphs_; ++g) {
      const std::uint64_t start = glyphOffset(g), end = glyphOffset(g + 1);
      // With the start not past the end and the end inside 'glyf', the whole glyph lies inside it,
      // which checkGlyph relies on when it reads the header.
      if (end < start) damaged("loca", glyphName(g) + " ends before it starts");
      if (end > glyf_.size()) damaged("loca", glyphName(g) + " runs past the 'glyf' table");
    }
  }

  // Fills the facts of g, walking its components first. The level is 0 for a glyph reached from
  // run and grows by one for each composite above it.
  const GlyphFacts& checkGlyph(std::uint32_t g, int level) {
    GlyphFacts& f = facts_[g];
    if (f.state == GlyphFacts::Checked) return f;
    if (f.state == GlyphFacts::Checking) damaged("glyf", glyphName(g) + " is made of itself");
    // Stops the recursion itself from going too deep. Glyphs checked earlier return above without
    // reaching this, so compositeGlyph also tests the depth recorded in the facts.
    if (level > limits::kFontCompositeDepth)
      damaged("glyf", "its composite glyphs nest more than " + std::to_string(limits::kFontCompositeDepth) + " deep");
    f.state = GlyphFacts::Checking;
    const std::uint64_t start = glyf_.begin + glyphOffset(g), end = glyf_.begin + glyphOffset(g + 1);
    // An empty glyph is never read.
    if (start != end) {
      if (end - start < 10) damaged("glyf", glyphName(g) + " is shorter than its header");
      // The atlas packer is given the box's width and height, and cannot take negative ones.
      if (s16(start + 2) > s16(start + 6) || s16(start + 4) > s16(start + 8))
        damaged("glyf", glyphName(g) + "'s box ends before it starts");
      // Positive means that many contours, negative a composite. Zero leaves the facts empty, with
      // no vertices.
      const std::int32_t contours = s16(start);
      if (contours > 0) simpleGlyph(g, start, end, static_cast<std::uint32_t>(contours), f);
      else if (contours < 0) compositeGlyph(g, start, end, level, f);
    }
    f.state = GlyphFacts::Checked;
    return f;
  }

  void simpleGlyph(std::uint32_t g, std::uint64_t start, std::uint64_t end, std::uint32_t contours, GlyphFacts& f) {
    const Table body{start, end, true};
    std::uint64_t p = start + 10;
    // The 2 extra bytes are the instruction count that follows the list.
    needInGlyph(body, p, 2ull * contours + 2, g, "'s contour list runs past its end");
    // Starting at -1 lets the first contour end at point 0. Ends of 3 and 7 leave last at 7, hence
    // 8 points.
    std::int64_t last = -1;
    // The scratch vectors are members to spare an allocation per glyph. Sharing them works because
    // this function does not recurse.
    std::vector<std::uint32_t>& ends = ends_;
    ends.assign(contours, 0);
    for (std::uint32_t c = 0; c < contours; ++c) {
      ends[c] = u16(p + 2ull * c);
      // An empty contour (the end of the one before again) is drawn as nothing.
      if (static_cast<std::int64_t>(ends[c]) < last) damaged("glyf", glyphName(g) + "'s contours are not in order");
      last = ends[c];
    }
    const std::uint32_t points = static_cast<std::uint32_t>(last) + 1;
    p += 2ull * contours;
    const std::uint32_t instructions = u16(p);
    p += 2;
    needInGlyph(body, p, instructions, g, "'s instructions run past its end");
    p += instructions;
    // Flags, a byte a point; bit 3 repeats a flag for the next byte's count of points.
    flags_.assign(points, 0);
    for (std::uint32_t i = 0; i < points; ++i) {
      needInGlyph(body, p, 1, g, "'s point flags run past its end");
      const std::uint8_t flag = d_[p++];
      flags_[i] = flag;
      if (flag & 8) {
        needInGlyph(body, p, 1, g, "'s point flags run past its end");
        // The count byte is consumed even when it is 0, and repeats stop at the last point. A flag
        // of 9 followed by 3 covers four points.
        for (std::uint32_t r = u8(p++); r > 0 && i + 1 < points; --r) flags_[++i] = flag;
      }
    }
    // Coordinates as stb_truetype sums them: deltas of a byte (bit 1 or 2) or of two bytes.
    const auto coordinates = [&](std::uint8_t shortBit, std::uint8_t sameBit, double& lo, double& hi) {
      std::int32_t v = 0;
      lo = hi = 0;
      for (std::uint32_t i = 0; i < points; ++i) {
        const std::uint8_t flag = flags_[i];
        // A short delta is one byte and the same bit gives its sign: 5 adds 5 with the bit set and
        // subtracts 5 without. For a long delta the same bit means no change and no bytes.
        if (flag & shortBit) {
          needInGlyph(body, p, 1, g, "'s coordinates run past its end");
          const std::int32_t delta = d_[p++];
          v += (flag & sameBit) ? delta : -delta;
        } else if (!(flag & sameBit)) {
          needInGlyph(body, p, 2, g, "'s coordinates run past its end");
          v += s16(p);
          p += 2;
        }
        // Wrapped to 16 bits because that is how the vertex is stored; the range has to describe
        // the stored value, not the running sum.
        const double stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
        lo = std::min(lo, stored);
        hi = std::max(hi, stored);
      }
    };
    // The order matters: p moves on through the x deltas, and the y deltas begin where it stops.
    coordinates(2, 16, f.minX, f.maxX);
    coordinates(4, 32, f.minY, f.maxY);
    // A contour that starts off the curve is closed through the point after its first: a
    // contour of a single such point would have stb_truetype read past the last one.
    std::uint32_t first = 0;
    for (std::uint32_t c = 0; c < contours; ++c) {
      // An empty contour ends at first - 1 and so does not match. When the ends match, first is a
      // real point, which keeps the flag lookup in range.
      if (ends[c] == first && !(flags_[first] & 1))
        damaged("glyf", glyphName(g) + " has a contour of one off-curve point");
      first = ends[c] + 1;
    }
    // One vertex per point and two spare ones per contour, so two contours with 8 points count as
    // 12.
    f.vertices = points + 2ull * contours;
  }

  void compositeGlyph(std::uint32_t g, std::uint64_t start, std::uint64_t end, int level, GlyphFacts& f) {
    const Table body{start, end, true};
    std::uint64_t p = start + 10;
    for (bool more = true; more;) {
      needInGlyph(body, p, 4, g, "'s components run past its end");
      const std::uint32_t flags = u16(p), component = u16(p + 2);
      p += 4;
      // Without this bit the arguments are point numbers and not offsets, so the placement below
      // would not apply.
      if (!(flags & 2)) damaged("glyf", glyphName(g) + " places a component by matching points, which is not read");
      const std::uint64_t argBytes = (flags & 1) ? 4 : 2;
      // The bits are tested in the same order as below, so the bytes checked here are exactly the
      // ones read there.
      const std::uint64_t scaleBytes = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
      needInGlyph(body, p, argBytes + scaleBytes, g, "'s components run past its end");
      const auto signedByte = [&](std::uint64_t at) {
        return static_cast<std::int32_t>(static_cast<std::int8_t>(d_[at]));
      };
      const double dx = (flags & 1) ? s16(p) : signedByte(p), dy = (flags & 1) ? s16(p + 2) : signedByte(p + 1);
      p += argBytes;
      // Fixed point with 14 fraction bits: 0x4000 is 1 and 0x2000 is 0.5.
      const auto f2dot14 = [&](std::uint64_t at) { return static_cast<float>(s16(at)) / 16384.0f; };
      float a = 1, b = 0, c = 0, e = 1;
      if (flags & 8) {
        a = e = f2dot14(p);
      } else if (flags & 64) {
        a = f2dot14(p);
        e = f2dot14(p + 2);
      } else if (flags & 128) {
        a = f2dot14(p);
        b = f2dot14(p + 2);
        c = f2dot14(p + 4);
        e = f2dot14(p + 6);
      }
      p += scaleBytes;
      // Set before any continue, so a skipped component still passes on whether another follows.
      // Each one takes at least 6 bytes, so the bounds check ends a list that has no last
      // component.
      more = (flags & 32) != 0;
      // stb_truetype draws nothing for a glyph past the count.
      if (component >= numGlyphs_) continue;
      const GlyphFacts& part = checkGlyph(component, level + 1);
      // Taken from the part's facts, so a chain counts in full even if its lower glyphs were
      // checked earlier from another place.
      f.depth = std::max(f.depth, part.depth + 1);
      if (f.depth > limits::kFontCompositeDepth)
        damaged("glyf", glyphName(g) + " nests composite glyphs more than " +
                            std::to_string(limits::kFontCompositeDepth) + " deep");
      if (part.vertices == 0) continue;
      // Counts a part again each time it is placed. Ten placements at each of several levels
      // multiply by ten per level, so the limit is tested after every addition.
      f.vertices += part.vertices;
      if (f.vertices > limits::kFontGlyphPoints)
        damaged("glyf", glyphName(g) + " has more than " + std::to_string(limits::kFontGlyphPoints) +
                            " points with its components");
      // Each vertex becomes m * (a x + c y + dx), n * (b x + e y + dy), stored in 16 bits: the
      // extremes lie at the corners of the part's coordinate box.
      const double m = std::sqrt(double(a) * a + double(b) * b), n = std::sqrt(double(c) * c + double(e) * e);
      for (const double x : {part.minX, part.maxX})
        for (const double y : {part.minY, part.maxY}) {
          const double tx = m * (a * x + c * y + dx), ty = n * (b * x + e * y + dy);
          if (std::fabs(tx) >= 32767 || std::fabs(ty) >= 32767)
            damaged("glyf", glyphName(g) + " places a component outside the coordinate range");
          // Widens this glyph's own range, which a composite placing it will use in turn.
          f.minX = std::min(f.minX, tx);
          f.maxX = std::max(f.maxX, tx);
          f.minY = std::min(f.minY, ty);
          f.maxY = std::max(f.maxY, ty);
        }
    }
  }

  void checkGlyphId(std::uint32_t cp, std::uint32_t glyph) const {
    if (glyph >= numGlyphs_)
      damaged("cmap", "it maps " + codepointName(cp) + " to " + glyphName(glyph) + ", past the font's " +
                          std::to_string(numGlyphs_) + " glyphs");
  }

  // The subtable stb_truetype picks (the last Unicode one), read the way its lookup reads it.
  void checkCharacterMap() {
    need(cmap_, "cmap", cmap_.begin, 4, "it is shorter than its header");
    const std::uint32_t records = u16(cmap_.begin + 2);
    need(cmap_, "cmap", cmap_.begin + 4, 8ull * records, "its encoding records run past its end");
    std::uint64_t map = 0;
    for (std::uint32_t i = 0; i < records; ++i) {
      const std::uint64_t rec = cmap_.begin + 4 + 8ull * i;
      const std::uint32_t platform = u16(rec), encoding = u16(rec + 2);
      // No break: a later Unicode record replaces an earlier one. The offset is still unchecked
      // here and is tested once the final choice is made.
      if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) map = cmap_.begin + u32(rec + 4);
    }
    if (map == 0) damaged("cmap", "it has no Unicode character map");
    const Table& t = cmap_;
    need(t, "cmap", map, 2, "its Unicode map lies outside it");
    const std::uint32_t format = u16(map);
    switch (format) {
      case 0: {
        need(t, "cmap", map, 6, "its Unicode map runs past its end");
        // The length includes the 6-byte header, with one glyph byte per codepoint after it: 262
        // covers codepoints 0 to 255. A length below 6 runs no round of the loop.
        const std::uint32_t length = u16(map + 2);
        need(t, "cmap", map, std::max<std::uint32_t>(length, 6), "its Unicode map runs past its end");
        for (std::uint32_t cp = 0; cp + 6 < length; ++cp) checkGlyphId(cp, u8(map + 6 + cp));
        break;
      }
      case 6: {
        need(t, "cmap", map, 10, "its Unicode map runs past its end");
        // A single run of codepoints: first 32 with count 95 maps 32 to 126.
        const std::uint32_t first = u16(map + 6), count = u16(map + 8);
        need(t, "cmap", map + 10, 2ull * count, "its Unicode map runs past its end");
        for (std::uint32_t i = 0; i < count; ++i) checkGlyphId(first + i, u16(map + 10 + 2ull * i));
        break;
      }
      case 4: segmentMap(map); break;
      case 12:
      case 13: {
        need(t, "cmap", map, 16, "its Unicode map runs past its end");
        const std::uint64_t groups = u32(map + 12);
        // A group takes 12 bytes, so more groups than the table has bytes cannot fit.
        if (groups > t.size()) damaged("cmap", "its Unicode map runs past its end");
        need(t, "cmap", map + 16, 12 * groups, "its Unicode map runs past its end");
        for (std::uint64_t i = 0; i < groups; ++i) {
          const std::uint64_t at = map + 16 + 12 * i;
          const std::uint32_t from = u32(at), to = u32(at + 4), glyph = u32(at + 8);
          if (to < from) continue;  // never matched
          checkGlyphId(from, glyph);
          // In format 12 the glyph rises by one per codepoint, so checking both ends covers the
          // group; in format 13 the whole group shares one glyph. The cap stops a sum from
          // wrapping to a small number: 10 + 0xffffffff would otherwise narrow to 9.
          if (format == 12)
            checkGlyphId(to, static_cast<std::uint32_t>(
                                 std::min<std::uint64_t>(std::uint64_t(glyph) + (to - from), 0xffffffffu)));
        }
        break;
      }
      default: damaged("cmap", "its Unicode map has format " + std::to_string(format) + ", which is not read");
    }
  }

  // Format 4: segments found by a binary search whose steps the file itself gives; every
  // codepoint's search is run as stb_truetype runs it, with each read checked.
  void segmentMap(std::uint64_t map) {
    const Table& t = cmap_;
    // Made once, since the reads below run for 65536 codepoints.
    const std::string outside = "its Unicode map's search leads outside it";
    need(t, "cmap", map, 14, "its Unicode map runs past its end");
    // The file stores twice the number of segments.
    const std::uint32_t segments = u16(map + 6) >> 1;
    if (segments == 0) damaged("cmap", "its Unicode map has no segments");
    const auto read = [&](std::uint64_t at) {
      need(t, "cmap", at, 2, outside);
      return u16(at);
    };
    // Four parallel arrays follow: end codes, 2 spare bytes, start codes, deltas and range
    // offsets, each with 2 bytes per segment.
    const std::uint64_t endCount = map + 14;
    for (std::uint32_t cp = 0; cp <= 0xffff; ++cp) {
      // The search steps are stored in bytes and halved to entries here. They are the file's own
      // values and need not agree with the segment count, so the reads that depend on them go
      // through read.
      std::uint16_t range = static_cast<std::uint16_t>(u16(map + 8) >> 1);
      const std::uint32_t selector = u16(map + 10);
      const std::uint16_t shift = static_cast<std::uint16_t>(u16(map + 12) >> 1);
      std::uint32_t search = static_cast<std::uint32_t>(endCount);
      if (cp >= read(search + shift * 2u)) search += shift * 2u;
      // Steps back one entry so that the loop can add a step whenever the codepoint lies past the
      // end code it reads; the 2 is added back afterwards.
      search -= 2;
      // Past 16 halvings the step is 0 and each further round reads the same place again.
      for (std::uint32_t round = 0; round < std::min<std::uint32_t>(selector, 17); ++round) {
        range = static_cast<std::uint16_t>(range >> 1);
        if (cp > read(search + range * 2u)) search += range * 2u;
      }
      search += 2;
      const auto item = static_cast<std::uint16_t>((search - static_cast<std::uint32_t>(endCount)) >> 1);
      // Skips the spare bytes, so adding 2, 4 or 6 bytes per segment reaches this segment's start,
      // delta or range offset. With 3 segments and item 1, the end code is at map + 16 and the
      // start code at map + 24.
      const std::uint64_t base = map + 14 + 2ull * item + 2;
      const std::uint32_t first = read(base + segments * 2ull), last = read(endCount + 2ull * item);
      // The codepoint falls in a gap between segments and has no glyph to check.
      if (cp < first || cp > last) continue;
      const std::uint32_t rangeOffset = read(base + segments * 6ull);
      std::uint32_t glyph;
      if (rangeOffset == 0) {
        // The sum wraps at 16 bits: codepoint 65 with delta -29 gives glyph 36.
        glyph = static_cast<std::uint16_t>(cp + static_cast<std::int16_t>(read(base + segments * 4ull)));
      } else {
        // The range offset counts from its own position in the file, so the address starts at that
        // entry and adds 2 bytes per codepoint into the segment.
        glyph = read(rangeOffset + (cp - first) * 2ull + base + segments * 6ull);
      }
      checkGlyphId(cp, glyph);
    }
  }

  // Borrowed, not copied: the bytes must outlive the Checker.
  const unsigned char* d_;
  std::size_t n_;
  // Set by readDirectory; the other checks assume all seven are present.
  Table head_, hhea_, maxp_, hmtx_, cmap_, loca_, glyf_;
  std::uint32_t numGlyphs_ = 0, numMetrics_ = 0, longOffsets_ = 0;
  std::vector<GlyphFacts> facts_;
  std::vector<std::uint8_t> flags_;  // scratch of one simple glyph
  std::vector<std::uint32_t> ends_;
};

}  // namespace

std::string fontFileProblem(const unsigned char* data, std::size_t size) {
  try {
    // Only Damage is caught, so other exceptions, such as a failed allocation, pass on to the
    // caller.
    Checker(data, size).run();
  } catch (const Damage& d) { return d.message; }
  return "";
}

}  // namespace pl
