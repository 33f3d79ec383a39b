// Hostile input met as a user would meet it: the runner or voxeltool is given files, paths and
// options made to crash it, hang it, exhaust its memory, make it write where it must not, or make
// it report a failure as success. Each row says what the run must end with and what it must say.
//
// A row prepares a scratch folder (a copy of the assets under `assets/`, a preference file path,
// anything else the case needs), runs one command line and checks the exit status, one message
// and, where the case is about what must not be touched, a check of the folder afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>  // Required for: mkfifo
#include <unistd.h>    // Required for: getpid

#include "RunProcess.h"
#include "../engine/render/FontBytes.h"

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
  int status;        // the exit status the run must end with (124 would be a hang)
  const char* says;  // a regular expression the output must match at least once; empty: no check
  // Checks what the run left behind (nothing overwritten, no partial file); empty: no check.
  std::function<void(const Scratch&)> after;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryLimit = "";
#else
constexpr const char* kMemoryLimit = "ulimit -v 4000000; ";
#endif

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

// A level run whose M key toggles the music, which stores "MuteMusic" and flushes the store.
std::string muteToggleRun(const Scratch& s) {
  s.write("m.json", R"({"events": [{"frame": 2, "key": "M"}]})");
  return s.base() + " --scene SquareScene --frames 4 --input " + (s.dir / "m.json").string();
}

// What the run left in the scratch folder besides the asset copy, sorted.
std::vector<std::string> namesBesideAssets(const Scratch& s) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.dir))
    if (e.path().filename() != "assets") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// voxeltool generates `chunk` with `generator` and writes its voxels: at the ends of the chunk
// range the lattice reaches one voxel past the chunk, where an overflow shows under UBSan.
Hostile chunkRow(const char* name, const char* generator, const char* chunk) {
  return {name,
          Tool::VoxelTool,
          [generator, chunk](const Scratch& s) {
            return std::string("generate --generator ") + generator + " --chunk " + chunk + " --out " +
                   (s.dir / "chunk.bin").string();
          },
          0,
          "fill (Empty|Solid|Mixed)",
          [](const Scratch& s) { EXPECT_EQ(fs::file_size(s.dir / "chunk.bin"), 32768u); }};
}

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
    // Mid-run captures and the music file: frames from 1 to the run's last, files through the safe writer.
    {"OptionDumpAtZero",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --dump-at 0"; },
     2,
     R"(option --dump-at: "0" is not a whole number from 1 to 9007199254740992)",
     {}},
    {"OptionScreenshotAtPastTheRun",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --screenshot-at 3"; },
     2,
     R"(option --screenshot-at: frame 3 is past the run's last frame \(--frames 2\))",
     {}},
    {"DumpAtOntoAFolder", Tool::Polyloop,
     [](const Scratch& s) {
       fs::create_directories(s.dir / "run-1.json");
       return s.base() + " --frames 2 --dump-at 1 --dump " + (s.dir / "run.json").string();
     },
     1, R"(--dump-at 1: cannot write the dump to .*run-1\.json: it is a folder)",
     [](const Scratch& s) { EXPECT_TRUE(fs::is_directory(s.dir / "run-1.json")); }},
    {"OptionAudioOutWindowed", Tool::Polyloop,
     [](const Scratch& s) {
       return "--size 64x48 --frames 2 --prefs " + s.prefs().string() + " --audio-out " + (s.dir / "m.wav").string();
     },
     2, R"(option --audio-out writes a --headless run's music)",
     [](const Scratch& s) { EXPECT_FALSE(fs::exists(s.dir / "m.wav")); }},
    {"OptionAudioOutLongerThanAWavFile",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 60001 --dt 0.01 --audio-out " + (s.dir / "m.wav").string(); },
     2,
     R"(option --audio-out: --frames 60001 of --dt seconds is longer than the 600 seconds)",
     {}},
    {"AudioOutOntoAFolder", Tool::Polyloop,
     [](const Scratch& s) {
       fs::create_directories(s.dir / "m.wav");
       return s.base() + " --scene SquareScene --frames 2 --audio-out " + (s.dir / "m.wav").string();
     },
     1, R"(nothing written to .*m\.wav: cannot write it: it is a folder)",
     [](const Scratch& s) { EXPECT_TRUE(fs::is_directory(s.dir / "m.wav")); }},
    // --check reads what it is given without waiting on it: a FIFO fails as a file that does not load.
    {"CheckOfAFifo",
     Tool::Polyloop,
     [](const Scratch& s) {
       ::mkfifo((s.dir / "scene.json").c_str(), 0600);
       return s.base() + " --check " + (s.dir / "scene.json").string();
     },
     2,
     R"(scene\.json: )",
     {}},
    // A folder's files that do not read as JSON (binary bytes, past the size bound) fail as loads,
    // rather than being passed over as other data.
    {"CheckOfAFolderOfJunk",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("junk/a.json", std::string("\x9b\x00\xff{", 4));
       s.write("junk/b.json", "{\"objects\": [" + std::string(17u << 20, ' ') + "]}");
       return s.base() + " --check " + (s.dir / "junk").string();
     },
     2,
     R"(b\.json: the file has \d+ bytes; scene and template files may have at most)",
     {}},
    {"OptionRecordWithHeadless", Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --record " + (s.dir / "r.json").string(); }, 2,
     R"(option --record records a windowed run)", [](const Scratch& s) { EXPECT_FALSE(fs::exists(s.dir / "r.json")); }},
    {"InputScriptDurationNotAboveZero",
     Tool::Polyloop,
     [](const Scratch& s) {
       std::ofstream(s.dir / "r.json") << "{\"events\": [],\n \"durations\": [0.016, -0.016]}";
       return s.base() + " --frames 2 --input " + (s.dir / "r.json").string();
     },
     2,
     R"(r\.json:2:\d+: field 'durations': frame 2 needs a duration above 0 and at most 10 seconds)",
     {}},
    // Numbers: whole, exact, in range after conversion; else exit 2 naming the option.
    {"OptionFramesNotANumber",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames ten"; },
     2,
     R"(--frames)",
     {}},
    {"OptionFramesPastTheCounter",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 18446744073709551615"; },
     2,
     R"(option --frames: "18446744073709551615" is not a whole number from 0 to 9007199254740992)",
     {}},
    {"OptionFramesNegative",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames -1"; },
     2,
     R"(option --frames: "-1")",
     {}},
    {"OptionDtZeroAsAFloat",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --dt 1e-46"; },
     2,
     R"(option --dt: "1e-46" is not a number above 0 and at most 10)",
     {}},
    {"OptionDtHexadecimal",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --dt 0x1p-4"; },
     2,
     R"(option --dt: "0x1p-4")",
     {}},
    {"OptionSizeThreeParts",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --size 1x1x1"; },
     2,
     R"(option --size: "1x1x1" is not WIDTHxHEIGHT)",
     {}},
    {"OptionSizePastTheLimit",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 2 --size 16385x2"; },
     2,
     R"(option --size: "16385x2")",
     {}},
    // The preference store: only our own regular file is ever replaced; the game plays on.
    {"PrefsPathIsAFifo", Tool::Polyloop,
     [](const Scratch& s) {
       ::mkfifo(s.prefs().c_str(), 0600);
       return muteToggleRun(s);
     },
     0, R"(prefs\.json is not a regular file \(a FIFO\); it is left alone)",
     [](const Scratch& s) {
       EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s.prefs())));
       EXPECT_EQ(namesBesideAssets(s), (std::vector<std::string>{"m.json", "prefs.json"}));
     }},
    {"PrefsPathIsAFolder", Tool::Polyloop,
     [](const Scratch& s) {
       fs::create_directory(s.prefs());
       return muteToggleRun(s);
     },
     0, R"(prefs\.json is not a regular file \(a folder\); it is left alone)",
     [](const Scratch& s) {
       EXPECT_TRUE(fs::is_directory(s.prefs()));
       EXPECT_TRUE(fs::is_empty(s.prefs()));
       EXPECT_EQ(namesBesideAssets(s), (std::vector<std::string>{"m.json", "prefs.json"}));
     }},
    {"PrefsPathIsALink", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("victim.json", "{\"MuteMusic\": 0}");
       fs::create_symlink(s.dir / "victim.json", s.prefs());
       return muteToggleRun(s);
     },
     0, R"(cannot write preferences to .*prefs\.json: it is a symbolic link, not a regular file; it is left alone)",
     [](const Scratch& s) {
       EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.prefs())));
       EXPECT_EQ(fileBytes(s.dir / "victim.json"), "{\"MuteMusic\": 0}");
     }},
    {"PrefsTemporaryNameIsALink", Tool::Polyloop,
     [](const Scratch& s) {
       s.write("victim.json", "keep");
       fs::create_symlink(s.dir / "victim.json", s.prefs().string() + ".tmp");
       return muteToggleRun(s);
     },
     0, "",
     [](const Scratch& s) {
       EXPECT_EQ(fileBytes(s.dir / "victim.json"), "keep");
       EXPECT_NE(fileBytes(s.prefs()).find("\"MuteMusic\": 1"), std::string::npos) << fileBytes(s.prefs());
     }},
    // Outputs that cannot be written: exit 1 with the cause, the path left as it was.
    {"DumpIntoAFolder", Tool::Polyloop,
     [](const Scratch& s) {
       fs::create_directory(s.dir / "out");
       return s.base() + " --frames 1 --dump " + (s.dir / "out").string();
     },
     1, R"(cannot write the dump to .*out: it is a folder, not a regular file)",
     [](const Scratch& s) { EXPECT_TRUE(fs::is_empty(s.dir / "out")); }},
    {"DumpIntoDevFull", Tool::Polyloop, [](const Scratch& s) { return s.base() + " --frames 1 --dump /dev/full"; }, 1,
     R"(cannot write the dump to /dev/full: it is a device)",
     [](const Scratch&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
    {"ScreenshotIntoAFolder", Tool::Polyloop,
     [](const Scratch& s) {
       fs::create_directory(s.dir / "shot.png");
       return s.base() + " --frames 1 --screenshot " + (s.dir / "shot.png").string();
     },
     1, R"(shot\.png: cannot write the PNG file: it is a folder)",
     [](const Scratch& s) { EXPECT_TRUE(fs::is_empty(s.dir / "shot.png")); }},
    {"ScreenshotIntoDevFull",
     Tool::Polyloop,
     [](const Scratch& s) { return s.base() + " --frames 1 --screenshot /dev/full"; },
     1,
     R"(/dev/full: cannot write the PNG file: it is a device)",
     {}},
    {"VoxelToolOutIntoAFolder", Tool::VoxelTool,
     [](const Scratch& s) {
       fs::create_directory(s.dir / "chunk.bin");
       return "generate --generator GrassLand --chunk 0,0,0 --out " + (s.dir / "chunk.bin").string();
     },
     1, R"(--out: cannot write .*chunk\.bin: it is a folder)",
     [](const Scratch& s) { EXPECT_TRUE(fs::is_empty(s.dir / "chunk.bin")); }},
    {"VoxelToolOutIntoDevFull",
     Tool::VoxelTool,
     [](const Scratch&) { return std::string("generate --generator Caves --chunk 0,0,0 --out /dev/full"); },
     1,
     R"(--out: cannot write /dev/full: it is a device)",
     {}},
    // voxeltool's chunk range: each generator at both ends on every axis, and one past them.
    chunkRow("ChunkRangeHighGrassLand", "GrassLand", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowGrassLand", "GrassLand", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopGrassLand", "GrassLand", "0,67108863,0"),
    chunkRow("ChunkRangeHighAlienPlanet", "AlienPlanet", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowAlienPlanet", "AlienPlanet", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopAlienPlanet", "AlienPlanet", "0,67108863,0"),
    chunkRow("ChunkRangeHighCrackedSurface", "CrackedSurface", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowCrackedSurface", "CrackedSurface", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopCrackedSurface", "CrackedSurface", "0,67108863,0"),
    chunkRow("ChunkRangeHighDesert", "Desert", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowDesert", "Desert", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopDesert", "Desert", "0,67108863,0"),
    chunkRow("ChunkRangeHighFloatingIslands", "FloatingIslands", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowFloatingIslands", "FloatingIslands", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopFloatingIslands", "FloatingIslands", "0,67108863,0"),
    chunkRow("ChunkRangeHighCaves", "Caves", "67108863,0,67108863"),
    chunkRow("ChunkRangeLowCaves", "Caves", "-67108864,-67108864,-67108864"),
    chunkRow("ChunkRangeTopCaves", "Caves", "0,67108863,0"),
    {"ChunkPastTheRangeHigh",
     Tool::VoxelTool,
     [](const Scratch&) { return std::string("generate --generator GrassLand --chunk 67108864,0,0"); },
     2,
     R"(--chunk: "67108864,0,0" is not X,Y,Z \(three integers from -67108864 to 67108863\))",
     {}},
    {"ChunkPastTheRangeLow",
     Tool::VoxelTool,
     [](const Scratch&) { return std::string("generate --generator Desert --chunk 0,0,-67108865"); },
     2,
     R"(--chunk: "0,0,-67108865")",
     {}},

    // -- scene data: bounds, nesting, paths and JSON ---------------------------------------------
    // Materials and input scripts are read as scene files are: a key given twice is no choice.
    {"MaterialWithDuplicateKey",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/materials/Warp.json", "{ \"shader\": \"Warp\",\n  \"shader\": \"Unlit\" }\n");
       return s.base() + " --scene SquareScene --frames 3";
     },
     2,
     R"(materials/Warp\.json:2:\d+: the key "shader" is given twice in one object)",
     {}},
    {"InputScriptWithDuplicateKey",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("keys.json", "{\"events\": [{\"frame\": 2, \"key\": \"M\",\n  \"key\": \"Escape\"}]}");
       return s.base() + " --scene SquareScene --frames 4 --input " + (s.dir / "keys.json").string();
     },
     2,
     R"(keys\.json:2:\d+: the key "key" is given twice in one object)",
     {}},
    {"SceneFileNotJson",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("bad.json", "{\"objects\": [ }");
       return s.base() + " --frames 2 --scene " + (s.dir / "bad.json").string();
     },
     2,
     R"(bad\.json:1:\d+)",
     {}},
    {"DiscOfHugeSegmentCount",
     Tool::Polyloop,
     [](const Scratch& s) {
       return runOneObject(s, R"({ "type": "ShapeRenderer", "shape": "Disc", "segments": 2147483647 })");
     },
     2,
     R"(one\.json:1:\d+: object 'Thing', component 'ShapeRenderer', field 'segments': .*from 0 to 1024)",
     {}},
    {"BurstOfHugeParticleCount",
     Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "ParticleBurst", "count": 2147483647 })"); },
     2,
     R"(one\.json:1:\d+: .*field 'count': .*from 0 to 4096)",
     {}},
    {"GlowOfHugeBlurIterations",
     Tool::Polyloop,
     [](const Scratch& s) { return runOneObject(s, R"({ "type": "GlowEffect", "blurIterations": 1000000000 })"); },
     2,
     R"(one\.json:1:\d+: .*field 'blurIterations': .*from 0 to 16)",
     {}},
    {"LabelOfHugeText",
     Tool::Polyloop,
     [](const Scratch& s) {
       return runOneObject(s, R"({ "type": "Label", "text": ")" + std::string(100000, 'W') + R"(" })");
     },
     2,
     R"(one\.json:1:\d+: .*field 'text': a text of 100000 bytes is too long)",
     {}},
    {"ArrayOfHugeLength",
     Tool::Polyloop,
     [](const Scratch& s) {
       std::string points;
       for (int i = 0; i < 100000; ++i) points += (i ? ",[0,0]" : "[0,0]");
       return runOneObject(s, R"({ "type": "ShapeRenderer", "shape": "Polyline", "points": [)" + points + "] }");
     },
     2,
     R"(one\.json:1:\d+: .*field 'points': an array of 100000 elements is too long)",
     {}},
    {"TerrainLoadDistanceHuge",
     Tool::Polyloop,
     [](const Scratch& s) { return runTerrainWith(s, R"("loadDistance": 256)", R"("loadDistance": 1e5)"); },
     2,
     R"(terrain\.json:24:\d+: .*field 'loadDistance': .*from 0 to 512)",
     {}},
    {"TerrainMaxThreadsHuge",
     Tool::Polyloop,
     [](const Scratch& s) {
       return runTerrainWith(s, R"("loadDistance": 256,)", R"("loadDistance": 256, "maxThreads": 2147483647,)");
     },
     2,
     R"(terrain\.json:24:\d+: .*field 'maxThreads': .*from 1 to 64)",
     {}},
    {"TerrainFlyerSpeedHuge",
     Tool::Polyloop,
     [](const Scratch& s) { return runTerrainWith(s, R"("speed": 60)", R"("speed": 3e38)"); },
     2,
     R"(terrain\.json:\d+:\d+: .*field 'speed': .*from 0 to 1000)",
     {}},
    {"TemplateChainDeeperThanTheLimit",
     Tool::Polyloop,
     [](const Scratch& s) {
       // Ten files, each 40 objects deep (well under the limit alone), each naming the next at its bottom.
       for (int f = 0; f < 10; ++f) {
         std::string text, close = "}";
         for (int d = 0; d < 40; ++d) {
           text += std::string(d ? R"(, "children": [ )" : "") + R"({ "name": "n)" + std::to_string(d) + "\"";
           if (d) close += " ] }";
         }
         if (f < 9)
           text += R"(, "children": [ { "template": "templates/chain)" + std::to_string(f + 1) + R"(.json" } ])";
         s.write("assets/templates/chain" + std::to_string(f) + ".json", text + close);
       }
       return runOneObjectTemplate(s, "templates/chain0.json");
     },
     2,
     R"(chain6\.json:\d+:\d+: .*nested more than 256 deep)",
     {}},
    {"TemplateAbsolutePath",
     Tool::Polyloop,
     [](const Scratch& s) { return runOneObjectTemplate(s, "/etc/passwd"); },
     2,
     R"(one\.json:1:\d+: .*"/etc/passwd" is not a name inside the asset folder)",
     {}},
    {"TemplateLeavingTheAssetFolder",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("outside.json", R"({ "name": "Outside" })");
       return runOneObjectTemplate(s, "templates/../../outside.json");
     },
     2,
     R"("templates/\.\./\.\./outside\.json" is not a name inside the asset folder)",
     {}},
    {"TemplateNamingAFileOutsideTheAssetFolder",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("outside.json", R"({ "name": "Outside" })");
       s.write("assets/templates/Inner.json",
               R"({ "name": "Inner", "children": [ { "template": "../outside.json" } ] })");
       return runOneObjectTemplate(s, "templates/Inner.json");
     },
     2,
     R"(templates/Inner\.json:1:\d+: .*"\.\./outside\.json" is not a name inside the asset folder)",
     {}},
    {"SceneAssetLeavingTheAssetFolder",
     Tool::Polyloop,
     [](const Scratch& s) {
       return runOneObject(s, R"({ "type": "ScoreManager", "portalSettings": "../../../../../etc/hostname" })");
     },
     2,
     R"(one\.json:1:\d+: .*field 'portalSettings': .*is not a name inside the asset folder)",
     {}},
    {"BuildListEntryLeavingTheAssetFolder",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("Escape.json", R"({ "objects": [ { "name": "Escaped" } ] })");
       s.write("assets/scenes/build.json", R"({ "scenes": ["../../Escape"] })");
       return s.base() + " --frames 2";
     },
     2,
     R"(scenes/build\.json:1:\d+: "\.\./\.\./Escape" is not a scene name)",
     {}},
    {"SceneFileWithDuplicateKey",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("dup.json", "{ \"objects\": [\n  { \"name\": \"A\",\n    \"name\": \"B\" } ] }");
       return s.base() + " --frames 2 --scene " + (s.dir / "dup.json").string();
     },
     2,
     R"(dup\.json:3:13: the key "name" is given twice in one object)",
     {}},
    {"SceneFileWithNumberOutOfRange",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("big.json", "{ \"objects\": [\n  { \"name\": \"A\", \"position\": [1e999, 0, 0] } ] }");
       return s.base() + " --frames 2 --scene " + (s.dir / "big.json").string();
     },
     2,
     R"(big\.json:2:31: number out of range: 1e999)",
     {}},

    // -- damaged assets and terrain streaming ----------------------------------------------------
    // The font's character map records point far past the file (this crashed the runner).
    {"FontCharacterMapPastTheFile",
     Tool::Polyloop,
     [](const Scratch& s) {
       damagedFont(s, [](pl::test::FontBytes& f) {
         const std::size_t cmap = f.table("cmap");
         for (std::size_t i = 0; i < f.u16(cmap + 2); ++i) f.set32(cmap + 8 + 8 * i, 0x7ff00000);
       });
       return drawSplash(s);
     },
     0,
     R"(fonts/DejaVuSans\.ttf: the font file is damaged \(its 'cmap' table: its Unicode map lies outside it\))",
     {}},
    {"FontCompositeGlyphOfItself",
     Tool::Polyloop,
     [](const Scratch& s) {
       damagedFont(s, [](pl::test::FontBytes& f) {
         const std::uint32_t g = f.firstGlyph([](int contours) { return contours < 0; });
         f.set16(f.glyph(g) + 12, g);
       });
       return drawSplash(s);
     },
     0,
     R"(fonts/DejaVuSans\.ttf: the font file is damaged \(its 'glyf' table: glyph \d+ is made of itself\))",
     {}},
    // A PNG of a thousand bytes whose header claims 60000 x 60000 pixels (14 GB decoded).
    {"ImageHeaderClaimsGigabytes",
     Tool::Polyloop,
     [](const Scratch& s) {
       std::string png = fileBytes(s.assets() / "materials/TapHint.png");
       png.replace(16, 8, std::string("\0\0\xea\x60\0\0\xea\x60", 8));
       s.write("assets/materials/TapHint.png", png);
       return s.base() + " --scene SquareScene --frames 3";
     },
     2,
     R"(materials/TapHint\.png: cannot read PNG \(60000x60000 pixels; at most 16384 on a side\))",
     {}},
    {"ShaderWithNulBytes",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/shaders/Unlit.frag", std::string("void main() {\n  gl_FragColor = vec4(1.0);\0\0\0 }\n", 45));
       return s.base() + " --scene SquareScene --frames 3";
     },
     2,
     R"(shaders/Unlit\.frag:2: not shader text \(a 0x00 byte\))",
     {}},
    {"ShaderOfMegabytes",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/shaders/Unlit.frag", "void main() {}\n" + std::string(3u << 20, ' '));
       return s.base() + " --scene SquareScene --frames 3";
     },
     2,
     R"(shaders/Unlit\.frag: the file has \d+ bytes; at most 1048576 are read)",
     {}},
    {"MaterialTextureNotAnImage",
     Tool::Polyloop,
     [](const Scratch& s) { return texturedMaterial(s, R"({"texture": "scenes/build.json"})"); },
     2,
     R"(materials/Warp\.json:3:\d+: properties/_MainTex/texture: \S*scenes/build\.json: cannot read PNG)",
     {}},
    {"MaterialTextureOutsideTheAssets",
     Tool::Polyloop,
     [](const Scratch& s) { return texturedMaterial(s, R"({"texture": "../../../../../etc/passwd"})"); },
     2,
     R"(materials/Warp\.json:3:\d+: properties/_MainTex/texture: "\.\./\.\./\.\./\.\./\.\./etc/passwd" is not a name inside the asset folder)",
     {}},
    {"MaterialShaderOutsideTheShaders",
     Tool::Polyloop,
     [](const Scratch& s) {
       s.write("assets/materials/Warp.json", R"({ "shader": "../../../../../../etc/passwd" })");
       return s.base() + " --scene SquareScene --frames 3";
     },
     2,
     R"(materials/Warp\.json:1:\d+: shader: "\.\./\.\./\.\./\.\./\.\./\.\./etc/passwd" is not a name inside the shader folder)",
     {}},
    {"MaterialTilingAbsurd",
     Tool::Polyloop,
     [](const Scratch& s) {
       return texturedMaterial(s, R"({"texture": "materials/TapHint.png", "tiling": [1e300, 1]})");
     },
     2,
     R"(materials/Warp\.json:3:\d+: properties/_MainTex/tiling/0: expected a number from -10000 to 10000, got 1e\+300)",
     {}},
    {"VoxelToolUnknownCommand", Tool::VoxelTool, [](const Scratch&) { return std::string("explode"); }, 2, "", {}},
};

class HostileInput : public ::testing::TestWithParam<Hostile> {
 protected:
  Scratch scratch{fs::temp_directory_path() /
                  ("polyloop-hostile-" + std::to_string(::getpid()) + "-" + GetParam().name)};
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
  const runner::Result r =
      runner::runCommand(std::string(kMemoryLimit) + "timeout -k 5 60 " + exe + args + " </dev/null 2>&1");
  EXPECT_EQ(r.status, h.status) << r.output;
  if (*h.says) {
    EXPECT_TRUE(std::regex_search(r.output, std::regex(h.says))) << "expected: " << h.says << "\n" << r.output;
  }
  if (h.after) h.after(scratch);
}

INSTANTIATE_TEST_SUITE_P(Runner, HostileInput, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
