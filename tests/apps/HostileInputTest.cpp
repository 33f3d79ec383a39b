// Hostile input met as a user would meet it: the runner or voxeltool is given files, paths and
// options made to crash it, hang it, exhaust its memory, make it write where it must not, or make
// it report a failure as success. Each row says what the run must end with and what it must say.
//
// A row prepares a scratch folder (a copy of the assets under `assets/`, a preference file path,
// anything else the case needs), runs one command line and checks the exit status, one message
// and, where the case is about what must not be touched, a check of the folder afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include <unistd.h>  // Required for: getpid

#include "RunProcess.h"
#include "tests/engine/render/FontBytes.h"

namespace fs = std::filesystem;

namespace {

// Where a case runs: `assets` is a private copy of the asset folder, free to damage.
struct Scratch {
  fs::path dir;
  fs::path assets() const { return dir / "assets"; }
  fs::path prefs() const { return dir / "prefs.json"; }
  // The options every runner case starts from: headless, tiny screen, private assets and prefs.
  std::string base() const {
    return "--headless --size 64x48 --assets " + assets().string() + " --prefs " + prefs().string();
  }
  void write(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative, std::ios::binary | std::ios::trunc) << bytes;
  }
};

enum class Tool { Polyloop, VoxelTool };

struct Hostile {
  const char* name;
  Tool tool;
  // Makes the files the case needs; returns the command line after the executable's name.
  std::function<std::string(const Scratch&)> prepare;
  int status;         // the exit status the run must end with (124 would be a hang)
  const char* says;   // a regular expression the output must match at least once; empty: no check
  // Checks what the run left behind (nothing overwritten, no partial file); empty: no check.
  std::function<void(const Scratch&)> after;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryLimit = "";
#else
constexpr const char* kMemoryLimit = "ulimit -v 4000000; ";
#endif

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

// -- helpers of the damaged-asset rows --
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The build's font, damaged and with its checksums made to agree, as the scratch assets' font.
void damagedFont(const Scratch& s, const std::function<void(pl::test::FontBytes&)>& damage) {
  pl::test::FontBytes font(fileBytes(fs::path(POLYLOOP_BUILD_FONT_DIR) / "DejaVuSans.ttf"));
  damage(font);
  font.fixChecksums();
  s.write("assets/fonts/DejaVuSans.ttf", font.d);
}
// The splash draws text, and the screenshot makes it draw headless.
std::string drawSplash(const Scratch& s) {
  return s.base() + " --scene SplashScene --frames 3 --screenshot " + (s.dir / "shot.png").string();
}
// A material file whose one texture property is `texture`.
std::string texturedMaterial(const Scratch& s, const std::string& texture) {
  s.write("assets/materials/Warp.json",
          "{ \"shader\": \"Warp\",\n  \"properties\": {\n    \"_MainTex\": " + texture + " } }\n");
  return s.base() + " --scene SquareScene --frames 3";
}

// The rows, grouped by the class of input they attack.
const Hostile kHostile[] = {
    // -- preferences, command-line options, outputs and log lines --------------------------------
    {"OptionFramesNotANumber", Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames ten"; }, 2, R"(--frames)", {}},

    // -- scene data: bounds, nesting, paths and JSON ---------------------------------------------
    {"SceneFileNotJson", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("bad.json", "{\"objects\": [ }");
       return s.base() + " --frames 2 --scene " + (s.dir / "bad.json").string();
     },
     2, R"(bad\.json:1:\d+)", {}},

    // -- damaged assets and terrain streaming ----------------------------------------------------
    // The font's character map records point far past the file (this crashed the runner).
    {"FontCharacterMapPastTheFile", Tool::Polyloop,
     [](const Scratch& s) {
       damagedFont(s, [](pl::test::FontBytes& f) {
         const std::size_t cmap = f.table("cmap");
         for (std::size_t i = 0; i < f.u16(cmap + 2); ++i) f.set32(cmap + 8 + 8 * i, 0x7ff00000);
       });
       return drawSplash(s);
     },
     0, R"(fonts/DejaVuSans\.ttf: the font file is damaged \(its 'cmap' table: its Unicode map lies outside it\))", {}},
    {"FontCompositeGlyphOfItself", Tool::Polyloop,
     [](const Scratch& s) {
       damagedFont(s, [](pl::test::FontBytes& f) {
         const std::uint32_t g = f.firstGlyph([](int contours) { return contours < 0; });
         f.set16(f.glyph(g) + 12, g);
       });
       return drawSplash(s);
     },
     0, R"(fonts/DejaVuSans\.ttf: the font file is damaged \(its 'glyf' table: glyph \d+ is made of itself\))", {}},
    // A PNG of a thousand bytes whose header claims 60000 x 60000 pixels (14 GB decoded).
    {"ImageHeaderClaimsGigabytes", Tool::Polyloop,
     [](const Scratch& s) {
       std::string png = fileBytes(s.assets() / "materials/TapHint.png");
       png.replace(16, 8, std::string("\0\0\xea\x60\0\0\xea\x60", 8));
       s.write("assets/materials/TapHint.png", png);
       return s.base() + " --scene SquareScene --frames 3";
     },
     2, R"(materials/TapHint\.png: cannot read PNG \(60000x60000 pixels; at most 16384 on a side\))", {}},
    {"ShaderWithNulBytes", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/shaders/Unlit.frag", std::string("void main() {\n  gl_FragColor = vec4(1.0);\0\0\0 }\n", 45));
       return s.base() + " --scene SquareScene --frames 3";
     },
     2, R"(shaders/Unlit\.frag:2: not shader text \(a 0x00 byte\))", {}},
    {"ShaderOfMegabytes", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/shaders/Unlit.frag", "void main() {}\n" + std::string(3u << 20, ' '));
       return s.base() + " --scene SquareScene --frames 3";
     },
     2, R"(shaders/Unlit\.frag: the file has \d+ bytes; at most 1048576 are read)", {}},
    {"MaterialTextureNotAnImage", Tool::Polyloop,
     [](const Scratch& s) { return texturedMaterial(s, R"({"texture": "scenes/build.json"})"); }, 2,
     R"(materials/Warp\.json:3:\d+: properties/_MainTex/texture: \S*scenes/build\.json: cannot read PNG)", {}},
    {"MaterialTextureOutsideTheAssets", Tool::Polyloop,
     [](const Scratch& s) { return texturedMaterial(s, R"({"texture": "../../../../../etc/passwd"})"); }, 2,
     R"(materials/Warp\.json:3:\d+: properties/_MainTex/texture: '\.\./\.\./\.\./\.\./\.\./etc/passwd' is not a path inside the asset folder)",
     {}},
    {"MaterialShaderOutsideTheShaders", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/materials/Warp.json", R"({ "shader": "../../../../../../etc/passwd" })");
       return s.base() + " --scene SquareScene --frames 3";
     },
     2, R"(materials/Warp\.json:1:\d+: shader: '\.\./\.\./\.\./\.\./\.\./\.\./etc/passwd' is not the name of a shader)", {}},
    {"MaterialTilingAbsurd", Tool::Polyloop,
     [](const Scratch& s) {
       return texturedMaterial(s, R"({"texture": "materials/TapHint.png", "tiling": [1e300, 1]})");
     },
     2, R"(materials/Warp\.json:3:\d+: properties/_MainTex/tiling/0: expected a number from -10000 to 10000, got 1e\+300)",
     {}},
    {"VoxelToolUnknownCommand", Tool::VoxelTool, [](const Scratch&) { return std::string("explode"); }, 2, "", {}},
};

class HostileInput : public ::testing::TestWithParam<Hostile> {
 protected:
  Scratch scratch{fs::temp_directory_path() / ("polyloop-hostile-" + std::to_string(::getpid()) + "-" + GetParam().name)};
  void SetUp() override {
    fs::remove_all(scratch.dir);
    fs::create_directories(scratch.dir);
    fs::copy(POLYLOOP_ASSET_DIR, scratch.assets(), fs::copy_options::recursive);
  }
  void TearDown() override {
    // A case may leave a FIFO, a link or a folder without write access behind.
    std::error_code ignored;
    fs::remove_all(scratch.dir, ignored);
  }
};

TEST_P(HostileInput, IsRefusedOrHandledAndSaysWhy) {
  const Hostile& h = GetParam();
  const std::string args = h.prepare(scratch);
  const std::string exe = std::string(POLYLOOP_BIN_DIR) + (h.tool == Tool::Polyloop ? "/polyloop " : "/voxeltool ");
  // A hang ends at the timeout (status 124) instead of stalling the suite; a runaway allocation
  // ends at the memory limit instead of taking the machine (not under AddressSanitizer, whose
  // shadow memory alone is larger than any such limit).
  const runner::Result r = runner::runCommand(std::string(kMemoryLimit) + "timeout -k 5 60 " + exe + args + " </dev/null 2>&1");
  EXPECT_EQ(r.status, h.status) << r.output;
  if (*h.says) {
    EXPECT_TRUE(std::regex_search(r.output, std::regex(h.says))) << "expected: " << h.says << "\n" << r.output;
  }
  if (h.after) h.after(scratch);
}

INSTANTIATE_TEST_SUITE_P(Runner, HostileInput, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
