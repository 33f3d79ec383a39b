// A missing or damaged asset file, met by the runner as a user would meet it: the run ends with
// status 2 or goes on without that asset, and either way one message names the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>  // Required for: getpid

#include "RunProcess.h"

namespace fs = std::filesystem;

namespace {

enum class Break {
  Remove,
  CutInHalf,      // as a copy that stopped half way
  Garbage,        // bytes that are no text of any kind
  NotGlsl,        // a line the GLSL compiler rejects
  ScrambleGlyphs  // a font whose header and table directory are fine and whose glyph index is noise
};

struct Fault {
  const char* name;
  const char* file;  // relative to the asset folder
  Break how;
  const char* args;  // besides --headless, --assets, --prefs and --size
  bool screenshot;
  int status;
  const char* says;  // a regular expression the output matches exactly once
};

// Names the case in test output instead of its bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// Shaders and the font are read when drawing, so those runs take a screenshot to be sure to draw.
const Fault kFaults[] = {
    {"ShaderOfAMaterialMissing", "shaders/Unlit.frag", Break::Remove, "--scene SquareScene --frames 3", false, 2,
     R"(shaders/Unlit\.frag: shader file not found)"},
    {"ShaderDrawnByTheHostMissing", "shaders/Blit.frag", Break::Remove, "--scene SquareScene --frames 3", true, 0,
     R"(shaders/Blit\.frag: shader file not found)"},
    {"ShaderGarbage", "shaders/Unlit.vert", Break::Garbage, "--scene SquareScene --frames 3", false, 2,
     R"(shaders/Unlit\.vert:1: not shader text \(a 0x00 byte\))"},
    {"ShaderDoesNotCompile", "shaders/Warp.frag", Break::NotGlsl, "--scene SquareScene --frames 3", true, 0,
     R"(shaders/Warp\.frag: shader Warp failed to build:\n\S*shaders/Warp\.frag:\d+)"},
    {"FontMissing", "fonts/DejaVuSans.ttf", Break::Remove, "--scene SplashScene --frames 3", true, 0,
     R"(fonts/DejaVuSans\.ttf: font file not found)"},
    {"FontDamaged", "fonts/DejaVuSans.ttf", Break::ScrambleGlyphs, "--scene SplashScene --frames 3", true, 0,
     R"(fonts/DejaVuSans\.ttf: the font file is damaged \(its 'loca' table)"},
    {"FontGarbage", "fonts/DejaVuSans.ttf", Break::Garbage, "--scene SplashScene --frames 3", true, 0,
     R"(fonts/DejaVuSans\.ttf: not a TrueType font)"},
    {"SceneMissing", "scenes/SquareScene.json", Break::Remove, "--scene SquareScene --frames 3", false, 2,
     R"(scenes/SquareScene\.json: cannot open the file)"},
    {"SceneCutShort", "scenes/SquareScene.json", Break::CutInHalf, "--scene SquareScene --frames 3", false, 2,
     R"(scenes/SquareScene\.json:\d+:\d+: invalid JSON)"},
    // The splash waits for the next scene of the build list (streaming platforms deliver it late).
    {"NextSceneMissing", "scenes/ContinueScene.json", Break::Remove, "--dt 0.05 --frames 80", false, 0,
     R"(scenes/ContinueScene\.json: the next scene's file is missing)"},
    {"BuildListMissing", "scenes/build.json", Break::Remove, "--frames 3", false, 2,
     R"(scenes/build\.json: cannot open the scene build list)"},
    {"BuildListCutShort", "scenes/build.json", Break::CutInHalf, "--frames 3", false, 2,
     R"(scenes/build\.json:\d+:\d+: invalid JSON)"},
    {"TemplateMissing", "templates/LevelRig.json", Break::Remove, "--scene SquareScene --frames 3", false, 2,
     R"(templates/LevelRig\.json: cannot open the file)"},
    {"TemplateGarbage", "templates/Player.json", Break::Garbage, "--scene SquareScene --frames 3", false, 2,
     R"(templates/Player\.json:\d+:\d+: invalid JSON)"},
    {"MaterialMissing", "materials/SquareWalls.json", Break::Remove, "--scene SquareScene --frames 3", false, 2,
     R"(materials/SquareWalls\.json: cannot open the file)"},
    {"MaterialGarbage", "materials/Warp.json", Break::Garbage, "--scene SquareScene --frames 3", false, 2,
     R"(materials/Warp\.json:\d+:\d+: invalid JSON)"},
    {"MaterialTextureCutShort", "materials/TapHint.png", Break::CutInHalf, "--scene SquareScene --frames 3", false, 2,
     R"(materials/TapHint\.png: cannot read PNG)"},
    {"MaterialTextureGarbage", "materials/TapHint.png", Break::Garbage, "--scene SquareScene --frames 3", false, 2,
     R"(materials/TapHint\.png: cannot read PNG)"},
    {"TimelineMissing", "timelines/SquareRun.json", Break::Remove, "--scene SquareScene --frames 3", false, 2,
     R"(timelines/SquareRun\.json: cannot open the file)"},
    {"TimelineCutShort", "timelines/SquareRun.json", Break::CutInHalf, "--scene SquareScene --frames 3", false, 2,
     R"(timelines/SquareRun\.json:\d+:\d+: invalid JSON)"},
};

std::uint32_t bigEndian(const std::string& d, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
  return v;
}

// Noise over the font's 'loca' table (where each glyph's outline starts): a font reader that
// trusts the file reads far outside it.
void scrambleGlyphIndex(std::string& font) {
  const std::size_t tables =
      (static_cast<std::size_t>(static_cast<unsigned char>(font[4])) << 8) | static_cast<unsigned char>(font[5]);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + i * 16;
    if (font.compare(rec, 4, "loca") != 0) continue;
    std::uint32_t x = 12345;
    const std::size_t off = bigEndian(font, rec + 8), len = bigEndian(font, rec + 12);
    for (std::size_t j = off; j < off + len; ++j) {
      x = x * 1103515245u + 12345u;
      font[j] = static_cast<char>(x >> 16);
    }
    return;
  }
  FAIL() << "the font has no 'loca' table";
}

void breakFile(const fs::path& path, Break how) {
  if (how == Break::Remove) {
    ASSERT_TRUE(fs::remove(path)) << path;
    return;
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  switch (how) {
    case Break::CutInHalf: bytes.resize(bytes.size() / 2); break;
    case Break::Garbage: bytes = std::string("\x89\xfe\x00\x01 garbage \xff\xc3", 15); break;
    case Break::NotGlsl: bytes += "this is not GLSL;\n"; break;
    case Break::ScrambleGlyphs: scrambleGlyphIndex(bytes); break;
    case Break::Remove: break;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class AssetFault : public ::testing::TestWithParam<Fault> {
 protected:
  fs::path dir =
      fs::temp_directory_path() / ("polyloop-assetfault-" + std::to_string(::getpid()) + "-" + GetParam().name);
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(POLYLOOP_ASSET_DIR, dir / "assets", fs::copy_options::recursive);
    // Only font cases bring a fonts/ folder; the others draw with the build's font.
    if (std::string(GetParam().file).rfind("fonts/", 0) == 0) {
      fs::create_directories(dir / "assets/fonts");
      fs::copy_file(fs::path(POLYLOOP_BUILD_FONT_DIR) / "DejaVuSans.ttf", dir / "assets/fonts/DejaVuSans.ttf");
    }
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_P(AssetFault, EndsOrGoesOnAndNamesTheFile) {
  const Fault& f = GetParam();
  ASSERT_NO_FATAL_FAILURE(breakFile(dir / "assets" / f.file, f.how));
  const std::string args = "--headless --size 64x48 --assets " + (dir / "assets").string() + " --prefs " +
                           (dir / "prefs.json").string() + " " + f.args +
                           (f.screenshot ? " --screenshot " + (dir / "shot.png").string() : "");
  // A hang ends at the timeout (status 124) instead of stalling the suite.
  const runner::Result r = runner::run(args, "timeout -k 5 60");
  EXPECT_EQ(r.status, f.status) << r.output;
  const std::regex says(f.says);
  const auto found =
      std::distance(std::sregex_iterator(r.output.begin(), r.output.end(), says), std::sregex_iterator());
  EXPECT_EQ(found, 1) << "expected once: " << f.says << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Runner, AssetFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
