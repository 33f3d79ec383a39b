// Fonts damaged on purpose, each with its table checksums made to agree again, so that only a
// check of the offsets themselves can tell: each is refused with what is wrong, before
// stb_truetype reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include <unistd.h>  // Required for: getpid

#include "engine/render/Font.h"
#include "engine/render/FontCheck.h"
#include "FontBytes.h"

namespace pl {
namespace {

using test::FontBytes;

// Reads the whole file anew on each call, so a test can damage its copy without touching
// another's. A file that can't be opened only marks the test as failed: the function still
// returns, with an empty string.
std::string dejaVu() {
  std::ifstream in(std::string(POLYLOOP_BUILD_FONT_DIR) + "/DejaVuSans.ttf", std::ios::binary);
  EXPECT_TRUE(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Passes the bytes with their length, since a font holds zero bytes and can't be measured as a C
// string. An empty answer means the font is accepted; otherwise it is the message the tests
// search.
std::string problemOf(const std::string& bytes) {
  return fontFileProblem(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(FontCheck, TheBuildsFontPasses) { EXPECT_EQ(problemOf(dejaVu()), ""); }

TEST(FontCheck, ChecksumsAreNoTest) {
  // Wrong checksums alone harm no reader: the font is read as it is.
  FontBytes f(dejaVu());
  // A directory record is 16 bytes: tag, checksum at 4, offset at 8, length at 12. fixChecksums()
  // must not be called here, as it would put the right sum back.
  f.set32(f.record("glyf") + 4, 0x12345678);
  EXPECT_EQ(problemOf(f.d), "");
}

// One way to break a font and the text that must come of it. The function changes the bytes in
// place and leaves the checksums to the test that runs it.
struct Damage {
  const char* name;
  std::function<void(FontBytes&)> damage;
  const char* says;  // part of the message
};
// GoogleTest finds this through the namespace of Damage and prints the case's name instead of a
// dump of the struct's bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kDamages[] = {
    {"NotAFont", [](FontBytes& f) { f.d = "plain text, no font at all"; }, "not a TrueType font"},
    {"CffOutlines", [](FontBytes& f) { f.set32(0, 0x4F54544F); }, "not a TrueType font (its outlines are CFF"},
    {"DirectoryPastTheEnd", [](FontBytes& f) { f.set16(4, 60000); }, "table directory runs past the end"},
    {"TablePastTheEnd", [](FontBytes& f) { f.set32(f.record("glyf") + 12, 0x7fffffff); },
     "cut short (its 'glyf' table runs past the end)"},
    {"TableMissing", [](FontBytes& f) { f.d.replace(f.record("hmtx"), 4, "xxxx"); }, "it has no 'hmtx' table"},
    {"HeadTooShort", [](FontBytes& f) { f.set32(f.record("head") + 12, 20); }, "'head' table: it is shorter"},
    {"UnknownGlyphIndexFormat", [](FontBytes& f) { f.set16(f.table("head") + 50, 2); }, "glyph index format 2"},
    {"NoHeight", [](FontBytes& f) { f.set16(f.table("hhea") + 6, f.u16(f.table("hhea") + 4)); },
     "'hhea' table: the ascent"},
    {"NoHorizontalMetrics", [](FontBytes& f) { f.set16(f.table("hhea") + 34, 0); }, "0 horizontal metrics"},
    {"MetricsPastTheTable", [](FontBytes& f) { f.set32(f.record("hmtx") + 12, 8); }, "'hmtx' table: it holds fewer"},
    {"IndexShorterThanTheGlyphCount", [](FontBytes& f) { f.set32(f.record("loca") + 12, 100); },
     "'loca' table: it has fewer than"},
    {"GlyphEndsBeforeItStarts", [](FontBytes& f) { f.setGlyphOffset(10, 0); },
     "'loca' table: glyph 9 ends before it starts"},
    {"GlyphPastTheOutlines",
     [](FontBytes& f) { f.setGlyphOffset(f.glyphCount(), static_cast<std::uint32_t>(f.length("glyf") + 2)); },
     "runs past the 'glyf' table"},
    {"InstructionsPastTheGlyph",
     [](FontBytes& f) {
       // A glyph starts with a 10-byte header, then 2 bytes for each contour's last point, then
       // the instruction length. With 2 contours that length is at 10 + 4 = 14; 0xfff0 claims
       // 65520 bytes of instructions.
       const std::size_t g = f.glyph(f.firstGlyph([](int c) { return c > 0; }));
       f.set16(g + 10 + 2 * f.u16(g), 0xfff0);
     },
     "instructions run past its end"},
    {"ContoursOutOfOrder",
     [](FontBytes& f) {
       // Takes two contours at least, since one alone has no order to break. If the second ends at
       // point 7, the first is made to end at 8.
       const std::size_t g = f.glyph(f.firstGlyph([](int c) { return c > 1; }));
       f.set16(g + 10, f.u16(g + 12) + 1);
     },
     "contours are not in order"},
    {"PointsPastTheGlyph",
     [](FontBytes& f) {
       // With a single contour the order can't be wrong, so the case reaches the check on points:
       // a last point of 60000 means 60001 points.
       const std::size_t g = f.glyph(f.firstGlyph([](int c) { return c == 1; }));
       f.set16(g + 10, 60000);
     },
     "run past its end"},
    {"CompositeOfItself",
     [](FontBytes& f) {
       // A negative contour count marks a composite. Its first component follows the 10-byte
       // header: flags at 10, glyph index at 12, so the glyph's own number goes to 12.
       const std::uint32_t g = f.firstGlyph([](int c) { return c < 0; });
       f.set16(f.glyph(g) + 12, g);
     },
     "is made of itself"},
    {"CompositeByMatchingPoints",
     [](FontBytes& f) {
       // Bit 2 of the flags says that the two arguments are x and y offsets; without it they are
       // point numbers to be matched.
       const std::size_t g = f.glyph(f.firstGlyph([](int c) { return c < 0; }));
       f.set16(g + 10, f.u16(g + 10) & ~2u);
     },
     "by matching points"},
    {"CompositeOutsideTheCoordinates",
     [](FontBytes& f) {
       // Bit 1 makes the arguments 16-bit, so the x offset is the word at 14. 0x7fff is 32767, the
       // largest signed value, and moves a component with any point right of x = 0 beyond it.
       const std::size_t g = f.glyph(f.firstGlyph([](int c) { return c < 0; }));
       f.set16(g + 10, f.u16(g + 10) | 1u);  // word offsets: the next 4 bytes
       f.set16(g + 14, 0x7fff);
     },
     "outside the coordinate range"},
    {"CharacterMapPastTheFile",
     [](FontBytes& f) {
       // Every record is changed, so the result does not depend on which one the reader picks. A
       // record is 8 bytes after a 4-byte table header, with its offset in the last 4.
       const std::size_t cmap = f.table("cmap");
       for (std::size_t i = 0; i < f.u16(cmap + 2); ++i) f.set32(cmap + 8 + 8 * i, 0x40000000);
     },
     "'cmap' table: its Unicode map lies outside it"},
    {"EncodingRecordsPastTheTable", [](FontBytes& f) { f.set16(f.table("cmap") + 2, 0xffff); },
     "its encoding records run past its end"},
    {"CharacterMapOfFormat2", [](FontBytes& f) { f.set16(f.unicodeMap(), 2); }, "format 2, which is not read"},
    {"GroupsPastTheTable", [](FontBytes& f) { f.set32(f.unicodeMap() + 12, 0x10000000); },
     "its Unicode map runs past its end"},
    {"GroupToAMissingGlyph", [](FontBytes& f) { f.set32(f.unicodeMap() + 16 + 8, 60000); },
     "to glyph 60000, past the font's 6253 glyphs"},
    {"SegmentsPastTheTable", [](FontBytes& f) { f.set16(f.useSegmentMap() + 6, 0xfffe); }, "search leads outside it"},
    {"SearchStepPastTheSegments", [](FontBytes& f) { f.set16(f.useSegmentMap() + 12, 0xfffe); },
     "search leads outside it"},
    {"RangeOffsetPastTheTable",
     [](FontBytes& f) {
       // The map stores twice its segment count at 6. The arrays of end codes, start codes, deltas
       // and range offsets take 2 bytes a segment, with 2 bytes of padding after the first, so 100
       // segments put the range offsets at 16 + 600 = 616.
       const std::size_t map = f.useSegmentMap(), segments = f.u16(map + 6) / 2;
       f.set16(map + 16 + 6 * segments, 0xfff0);  // the first segment's idRangeOffset
     },
     "search leads outside it"},
    {"SegmentToAMissingGlyph",
     [](FontBytes& f) {
       // With a range offset of 0 the glyph is the character plus the delta, modulo 65536. A
       // segment starting at character 32 would give 32 + 28672 = 28704, well over 6253.
       const std::size_t map = f.useSegmentMap(), segments = f.u16(map + 6) / 2;
       f.set16(map + 16 + 6 * segments, 0);       // first segment by delta
       f.set16(map + 16 + 4 * segments, 0x7000);  // far past the glyph count
     },
     "to glyph"},
};

class FontDamage : public ::testing::TestWithParam<Damage> {};

// The checksums are recomputed after the damage, or they would disagree with it. For bytes with no
// usable directory fixChecksums() returns early and the damage stays as made.
TEST_P(FontDamage, IsRefusedSayingWhere) {
  FontBytes f(dejaVu());
  GetParam().damage(f);
  f.fixChecksums();
  EXPECT_NE(problemOf(f.d).find(GetParam().says), std::string::npos) << problemOf(f.d);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(DejaVu, FontDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(FontCheck, FontLoadNamesTheFileOfADamagedFont) {
  FontBytes f(dejaVu());
  f.set16(f.table("hhea") + 34, 0);
  f.fixChecksums();
  // The process id keeps test runs going on at the same time from writing each other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("polyloop-fontcheck-" + std::to_string(::getpid()) + ".ttf")).string();
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // font is loaded from the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << f.d;
  std::string err;
  EXPECT_EQ(Font::load(path, 24, &err), nullptr);
  EXPECT_EQ(err, path + ": the font file is damaged (its 'hhea' table: 0 horizontal metrics for " +
                     std::to_string(f.glyphCount()) + " glyphs)");
  // The checks above are EXPECTs, which don't leave the test, so the file is removed even when
  // they fail.
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pl
