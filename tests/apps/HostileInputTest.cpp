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

// For the scene data rows: a scene file of one object with the given components, run for two frames.
std::string runOneObject(const Scratch& s, const std::string& components) {
  s.write("one.json", R"({ "objects": [ { "name": "Thing", "components": [ )" + components + " ] } ] }");
  return s.base() + " --frames 2 --scene " + (s.dir / "one.json").string();
}

// For the scene data rows: a scene file of one instance of the named template.
std::string runOneObjectTemplate(const Scratch& s, const std::string& templateName) {
  s.write("one.json", R"({ "objects": [ { "template": ")" + templateName + R"(" } ] })");
  return s.base() + " --frames 2 --scene " + (s.dir / "one.json").string();
}

// For the scene data rows: the terrain scene with one field replaced, run for two frames.
std::string runTerrainWith(const Scratch& s, const std::string& from, const std::string& to) {
  std::ifstream in(s.assets() / "scenes/VoxelScene.json", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "--no-such-field-in-the-terrain-scene";
  text.replace(at, from.size(), to);
  s.write("terrain.json", text);
  return s.base() + " --frames 2 --scene " + (s.dir / "terrain.json").string();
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
    {"DiscOfHugeSegmentCount", Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "ShapeRenderer", "shape": "Disc", "segments": 2147483647 })"); },
     2, R"(one\.json:1:\d+: object 'Thing', component 'ShapeRenderer', field 'segments': .*from 0 to 1024)", {}},
    {"BurstOfHugeParticleCount", Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "ParticleBurst", "count": 2147483647 })"); },
     2, R"(one\.json:1:\d+: .*field 'count': .*from 0 to 4096)", {}},
    {"GlowOfHugeBlurIterations", Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "GlowEffect", "blurIterations": 1000000000 })"); },
     2, R"(one\.json:1:\d+: .*field 'blurIterations': .*from 0 to 16)", {}},
    {"LabelOfHugeText", Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "Label", "text": ")" + std::string(100000, 'W') + R"(" })"); },
     2, R"(one\.json:1:\d+: .*field 'text': a text of 100000 bytes is too long)", {}},
    {"ArrayOfHugeLength", Tool::Polyloop,
     [](const Scratch& s) {
       std::string points;
       for (int i = 0; i < 100000; ++i) points += (i ? ",[0,0]" : "[0,0]");
       return runOneObject(s, R"({ "type": "ShapeRenderer", "shape": "Polyline", "points": [)" + points + "] }");
     },
     2, R"(one\.json:1:\d+: .*field 'points': an array of 100000 elements is too long)", {}},
    {"TerrainLoadDistanceHuge", Tool::Polyloop,
     [](const Scratch& s) { return runTerrainWith(s, R"("loadDistance": 256)", R"("loadDistance": 1e5)"); },
     2, R"(terrain\.json:24:\d+: .*field 'loadDistance': .*from 0 to 512)", {}},
    {"TerrainMaxThreadsHuge", Tool::Polyloop,
     [](const Scratch& s) { return runTerrainWith(s, R"("loadDistance": 256,)", R"("loadDistance": 256, "maxThreads": 2147483647,)"); },
     2, R"(terrain\.json:24:\d+: .*field 'maxThreads': .*from 1 to 64)", {}},
    {"TerrainFlyerSpeedHuge", Tool::Polyloop,
     [](const Scratch& s) { return runTerrainWith(s, R"("speed": 60)", R"("speed": 3e38)"); },
     2, R"(terrain\.json:\d+:\d+: .*field 'speed': .*from 0 to 1000)", {}},
    {"TemplateChainDeeperThanTheLimit", Tool::Polyloop,
     [](const Scratch& s) {
       // Ten files, each 40 objects deep (well under the limit alone), each naming the next at its bottom.
       for (int f = 0; f < 10; ++f) {
         std::string text, close = "}";
         for (int d = 0; d < 40; ++d) {
           text += std::string(d ? R"(, "children": [ )" : "") + R"({ "name": "n)" + std::to_string(d) + "\"";
           if (d) close += " ] }";
         }
         if (f < 9) text += R"(, "children": [ { "template": "templates/chain)" + std::to_string(f + 1) + R"(.json" } ])";
         s.write("assets/templates/chain" + std::to_string(f) + ".json", text + close);
       }
       return runOneObjectTemplate(s, "templates/chain0.json");
     },
     2, R"(chain6\.json:\d+:\d+: .*nested more than 256 deep)", {}},
    {"TemplateAbsolutePath", Tool::Polyloop,
     [](const Scratch& s) { return runOneObjectTemplate(s, "/etc/passwd"); },
     2, R"(one\.json:1:\d+: .*"/etc/passwd" is not a name inside the asset folder)", {}},
    {"TemplateLeavingTheAssetFolder", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("outside.json", R"({ "name": "Outside" })");
       return runOneObjectTemplate(s, "templates/../../outside.json");
     },
     2, R"("templates/\.\./\.\./outside\.json" is not a name inside the asset folder)", {}},
    {"TemplateNamingAFileOutsideTheAssetFolder", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("outside.json", R"({ "name": "Outside" })");
       s.write("assets/templates/Inner.json", R"({ "name": "Inner", "children": [ { "template": "../outside.json" } ] })");
       return runOneObjectTemplate(s, "templates/Inner.json");
     },
     2, R"(templates/Inner\.json:1:\d+: .*"\.\./outside\.json" is not a name inside the asset folder)", {}},
    {"SceneAssetLeavingTheAssetFolder", Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "ScoreManager", "portalSettings": "../../../../../etc/hostname" })"); },
     2, R"(one\.json:1:\d+: .*field 'portalSettings': .*is not a name inside the asset folder)", {}},
    {"BuildListEntryLeavingTheAssetFolder", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("Escape.json", R"({ "objects": [ { "name": "Escaped" } ] })");
       s.write("assets/scenes/build.json", R"({ "scenes": ["../../Escape"] })");
       return s.base() + " --frames 2";
     },
     2, R"(scenes/build\.json:1:\d+: "\.\./\.\./Escape" is not a scene name)", {}},
    {"SceneFileWithDuplicateKey", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("dup.json", "{ \"objects\": [\n  { \"name\": \"A\",\n    \"name\": \"B\" } ] }");
       return s.base() + " --frames 2 --scene " + (s.dir / "dup.json").string();
     },
     2, R"(dup\.json:3:13: the key "name" is given twice in one object)", {}},
    {"SceneFileWithNumberOutOfRange", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("big.json", "{ \"objects\": [\n  { \"name\": \"A\", \"position\": [1e999, 0, 0] } ] }");
       return s.base() + " --frames 2 --scene " + (s.dir / "big.json").string();
     },
     2, R"(big\.json:2:31: number out of range: 1e999)", {}},

    // -- damaged assets and terrain streaming ----------------------------------------------------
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
