// Runs the polyloop executable headless, as tools and CI do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>  // Required for: getpid

// Required for: decoding the runner's screenshots here, independently of the engine's own reader.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "RunProcess.h"

namespace fs = std::filesystem;

namespace {

using runner::Result;
using runner::run;

struct Runner : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("polyloop-runner-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string prefs() const { return "--prefs " + (dir / "prefs.json").string(); }
};

// The sample scene is no longer in the build list: it is named by its file.
std::string sampleScene() { return "--scene " + std::string(POLYLOOP_ASSET_DIR) + "/scenes/SampleScene.json "; }

TEST_F(Runner, RunsASceneHeadlessAndDumpsItsState) {
  const fs::path dump = dir / "dump.json";
  const Result r = run("--headless --frames 30 --dt 0.05 " + sampleScene() + prefs() + " --dump " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  EXPECT_EQ(d["scene"], "SampleScene");
  EXPECT_EQ(d["frames"], 30);
  EXPECT_NEAR(d["clock"].get<double>(), 1.5, 1e-4);
  EXPECT_EQ(d["quit"], false);
  ASSERT_EQ(d["objects"].size(), 3u);
  const auto& wheel = d["objects"][1];
  EXPECT_EQ(wheel["name"], "Wheel");
  EXPECT_EQ(wheel["components"][0]["type"], "Spinner");
  EXPECT_EQ(wheel["components"][0]["fields"]["degreesPerSecond"], 90.0);
  EXPECT_EQ(wheel["children"][0]["name"], "Rim");
  EXPECT_EQ(d["objects"][2]["components"][0]["fields"]["degreesPerSecond"], 10.0) << "the template override";
}

TEST_F(Runner, HostSampleRespondsToClicksAndAnimates) {
  // Clicks on the button (centre of a 1280x720 screen, 30 reference pixels up) and on the toggle.
  std::ofstream(dir / "clicks.json") << R"({"events":[
    {"frame":3,"mouse":"down","x":640,"y":396},{"frame":4,"mouse":"up","x":640,"y":396},
    {"frame":6,"mouse":"down","x":640,"y":396},{"frame":7,"mouse":"up","x":640,"y":396},
    {"frame":9,"mouse":"down","x":520,"y":240},{"frame":10,"mouse":"up","x":520,"y":240}]})";
  const fs::path dump = dir / "dump.json";
  const Result r =
      run("--headless --frames 60 --scene " + std::string(POLYLOOP_ASSET_DIR) + "/scenes/HostSample.json " + prefs() +
          " --input " + (dir / "clicks.json").string() + " --dump " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  const std::string text = d.dump();
  EXPECT_NE(text.find("Clicks: 2"), std::string::npos);
  EXPECT_NE(text.find("Sound: on"), std::string::npos);
  for (const auto& o : d["objects"])
    if (o["name"] == "Orbiter") {
      // One second into a 4 s loop from x = -5 to 5 and back: half way there.
      EXPECT_NEAR(o["position"][0].get<double>(), 0.0, 0.2);
    }
}

TEST_F(Runner, TheSameLevelAndInputGiveIdenticalDumps) {
  // A recorded play: starts, turns, laps both ways and two wall failures, on fixed frames.
  std::string dumps[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path dump = dir / ("dump" + std::to_string(i) + ".json");
    const fs::path store = dir / ("prefs" + std::to_string(i) + ".json");
    const Result r = run("--headless --scene SquareScene --frames 900 --input " + std::string(POLYLOOP_TEST_DATA_DIR) +
                         "/../game/data/SquareDemo.input.json --prefs " + store.string() + " --dump " + dump.string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(dump);
    dumps[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_GT(dumps[0].size(), 1000u);
  EXPECT_EQ(dumps[0], dumps[1]);
}

// A windowed run (SDL's offscreen driver: the desktop platform with no display) records its input
// and frame durations; a headless run of the recording ends in the same state, byte for byte.
// Space every 25 frames starts the run once the marker has grown in and turns it after that, on
// the window's measured clock, so the replay must step that clock exactly to match.
TEST_F(Runner, ARecordedWindowedRunReplaysHeadlessToTheSameDump) {
  const fs::path presses = dir / "presses.json", recording = dir / "recorded.json";
  const fs::path windowed = dir / "windowed.json", replayed = dir / "replayed.json";
  {
    std::ofstream out(presses);
    out << R"({"events": [)";
    for (int f = 25; f <= 275; f += 25) out << (f > 25 ? "," : "") << R"({"frame": )" << f << R"(, "key": "Space"})";
    out << "]}";
  }
  const std::string level = "--scene SquareScene --frames 300 --size 320x240 ";
  const Result w = run(level + "--input " + presses.string() + " --prefs " + (dir / "window-prefs.json").string() +
                           " --record " + recording.string() + " --dump " + windowed.string(),
                       "SDL_VIDEODRIVER=offscreen");
  ASSERT_EQ(w.status, 0) << w.output;
  ASSERT_EQ(w.output.find("running headless"), std::string::npos) << "the run had a window: " << w.output;
  const Result h = run("--headless " + level + "--input " + recording.string() + " --prefs " +
                       (dir / "replay-prefs.json").string() + " --dump " + replayed.string());
  ASSERT_EQ(h.status, 0) << h.output;

  std::ifstream rec(recording);
  const nlohmann::json script = nlohmann::json::parse(rec);
  EXPECT_EQ(script["durations"].size(), 300u) << "one duration per frame";
  EXPECT_EQ(script["events"].size(), 22u) << "each press as a down and an up";
  std::ifstream a(windowed), b(replayed);
  const std::string windowedDump{std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>()};
  const std::string replayedDump{std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()};
  // A press started a run: its marker is still moving, or it ended and the last score shows it.
  // (How far a run gets in 300 frames follows the window's frame times, so either may be seen.)
  bool started = false;
  const std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& object) {
    for (const auto& c : object.value("components", nlohmann::json::array())) {
      const auto& f = c["fields"];
      if (c["type"] == "PlayerController" && f.value("isMoving", false)) started = true;
      if (object["name"] == "Last" && f.contains("text") && f["text"] != "-") started = true;
    }
    for (const auto& child : object.value("children", nlohmann::json::array())) look(child);
  };
  const nlohmann::json windowedState = nlohmann::json::parse(windowedDump);
  for (const auto& object : windowedState["objects"]) look(object);
  EXPECT_TRUE(started) << "no press started a run";
  EXPECT_EQ(windowedDump, replayedDump);
  // Not the fixed step's clock: the replay followed the window's frames.
  EXPECT_NE(nlohmann::json::parse(replayedDump)["clock"].get<double>(), 300.0 / 60.0);
}

// Phone play scripted headless: the first tap starts the run, the second turns the marker a quarter
// turn clockwise (the player grows in for 0.5 s, so the taps come after it).
TEST_F(Runner, TouchScriptsStartAndTurnThePlayerOnAPhone) {
  std::ofstream(dir / "taps.json") << R"({"events":[
    {"frame":40,"touch":"began","id":0,"x":195,"y":300},{"frame":41,"touch":"ended","id":0,"x":195,"y":300},
    {"frame":60,"touch":"began","id":1,"x":195,"y":300},{"frame":61,"touch":"ended","id":1,"x":195,"y":300}]})";
  const fs::path dump = dir / "dump.json";
  const Result r = run("--headless --mobile --size 390x844 --scene SquareScene --frames 90 " + prefs() + " --input " +
                       (dir / "taps.json").string() + " --dump " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  const nlohmann::json *player = nullptr, *controller = nullptr;
  for (const auto& o : d["objects"])
    for (const auto& c : o["components"])
      if (c["type"] == "PlayerController") {
        player = &o;
        controller = &c;
      }
  ASSERT_NE(player, nullptr);
  EXPECT_EQ((*controller)["fields"]["isMoving"], true) << "the first tap started the run";
  // A quarter turn clockwise about z: the quaternion (0, 0, -sin 45°, cos 45°).
  EXPECT_NEAR((*player)["rotation"][2].get<double>(), -0.7071, 1e-3) << "the second tap turned the marker";
  EXPECT_NEAR((*player)["rotation"][3].get<double>(), 0.7071, 1e-3);
}

TEST_F(Runner, StopsWhenTheGameQuits) {
  const fs::path dump = dir / "dump.json";
  const Result r = run("--headless --frames 1000 " + sampleScene() + prefs() + " --dump " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  EXPECT_EQ(d["quit"], true);
  EXPECT_LT(d["frames"].get<int>(), 1000) << "the sample scene quits after 2 s";
}

// With no scene named the game starts on the splash, goes through the continue screen on a press
// of Space and reaches the first level; the portal manager stays only on a portal page address.
TEST_F(Runner, StartsOnTheSplashAndReachesTheFirstLevel) {
  // At 20 frames per second: the splash ends at 3 s, the continue screen takes input from 8 s.
  std::ofstream(dir / "space.json") << R"({"events":[{"frame":180,"key":"Space"}]})";
  struct Case {
    std::string pageUrl;
    bool portal;
  };
  for (const Case& c : {Case{"", false}, Case{"https://www.kongregate.com/games/polyloop/polyloop", true},
                        Case{"https://example.org/?kongregate.com", false}}) {
    const fs::path dump = dir / "dump.json";
    const Result r = run("--headless --frames 240 --dt 0.05 " + prefs() + " --input " + (dir / "space.json").string() +
                         (c.pageUrl.empty() ? "" : " --page-url " + c.pageUrl) + " --dump " + dump.string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(dump);
    const nlohmann::json d = nlohmann::json::parse(in);
    EXPECT_EQ(d["scene"], "SquareScene") << c.pageUrl;
    bool kept = false;
    for (const auto& o : d["objects"]) kept = kept || o["name"] == "KongregateAPI";
    EXPECT_EQ(kept, c.portal) << c.pageUrl;
  }
}

// A plain host scene with three flat colours: the left half red, the top right green and the
// bottom right the camera's blue background. Every pixel of the file must be the colour of its
// quadrant, so a flipped, shifted, scaled or blank image fails as well as a broken file.
TEST_F(Runner, ScreenshotsThroughSoftwareGLOrSaysWhyNot) {
  const fs::path png = dir / "shot.png";
  const Result r = run("--headless --frames 3 --size 64x48 --scene " + std::string(POLYLOOP_TEST_DATA_DIR) +
                       "/scenes/Quadrants.json " + prefs() + " --screenshot " + png.string());
  ASSERT_EQ(r.status, 0) << r.output;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(png.string().c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "not a PNG image: " << stbi_failure_reason();
  const std::unique_ptr<stbi_uc, void (*)(void*)> owned(pixels, stbi_image_free);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  using Rgba = std::array<int, 4>;
  int wrong = 0;
  for (int y = 0; y < height; ++y)  // rows from the top
    for (int x = 0; x < width; ++x) {
      const Rgba expected = x < 32 ? Rgba{255, 0, 0, 255} : y < 24 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255};
      const stbi_uc* p = pixels + (static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4;
      const Rgba got{p[0], p[1], p[2], p[3]};
      if (got != expected && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << ", " << y << " is " << got[0] << " " << got[1] << " " << got[2] << " "
                      << got[3];
    }
  EXPECT_EQ(wrong, 0) << "pixels of the wrong colour";

  const Result none =
      run("--headless --frames 3 " + prefs() + " --screenshot " + (dir / "none.png").string(), "POLYLOOP_NO_GL=1");
  EXPECT_EQ(none.status, 1) << none.output;
  EXPECT_NE(none.output.find("no GL context"), std::string::npos) << none.output;
  EXPECT_FALSE(fs::exists(dir / "none.png"));
}

// Mid-run captures: each named frame's dump and screenshot beside the end-of-run files, each
// showing its own frame; a frame the run never reaches (the sample scene quits after 2 s) fails.
TEST_F(Runner, CapturesDumpsAndScreenshotsAtTheFramesAsked) {
  fs::create_directories(dir / "shots");
  const Result r = run("--headless --frames 30 --size 64x48 --scene " + std::string(POLYLOOP_TEST_DATA_DIR) +
                       "/scenes/Quadrants.json " + prefs() + " --dump " + (dir / "run.json").string() +
                       " --dump-at 25 --dump-at 10 --dump-at 10 --screenshot-at 20 --screenshot " +
                       (dir / "shots/end.png").string() + " --dump-at 30");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const int frame : {10, 25, 30}) {
    std::ifstream in(dir / ("run-" + std::to_string(frame) + ".json"));
    ASSERT_TRUE(in) << "no dump of frame " << frame;
    EXPECT_EQ(nlohmann::json::parse(in)["frames"], frame);
  }
  EXPECT_TRUE(fs::exists(dir / "run.json"));
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load((dir / "shots/end-20.png").string().c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << r.output;
  const std::unique_ptr<stbi_uc, void (*)(void*)> owned(pixels, stbi_image_free);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(pixels[0], 255) << "the top-left pixel is the red quadrant";
  EXPECT_TRUE(fs::exists(dir / "shots/end.png"));
  const std::vector<std::string> names = {"end-20.png", "end.png"};
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir / "shots")) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names) << "one file per frame asked";

  const Result quit = run("--headless " + sampleScene() + prefs() + " --dump " + (dir / "q.json").string() +
                          " --dump-at 5 --dump-at 100000");
  EXPECT_EQ(quit.status, 1) << quit.output;
  EXPECT_NE(quit.output.find("nothing captured for --dump-at 100000: the run ended at frame"), std::string::npos)
      << quit.output;
  EXPECT_TRUE(fs::exists(dir / "q-5.json")) << "the frames reached are still captured";
}

// The music of a level's run as a WAV file: a mono 16-bit PCM file as long as the run, audible,
// and at the level's tempo. The kick, the loudest voice, repeats its pattern every `beats` beats
// of the level (its steps over the level's steps to a beat), so the loudness of the signal
// correlates best with itself that long later: searched from 15% below to 15% above it (short of
// its halves and doubles), the best lag must be that period within 1%.
// The music is the same with or without rendering, so the runs skip GL.
TEST_F(Runner, WritesARunsMusicAsAWavFileAtTheLevelsTempo) {
  struct Level {
    const char* scene;
    double bpm, beats;
  };
  for (const Level& level : {Level{"SquareScene", 120, 1}, Level{"TriangleScene", 100, 1},
                             Level{"HexagonScene", 140, 1}, Level{"PentagonScene", 130, 2}}) {
    const fs::path wav = dir / (std::string(level.scene) + ".wav");
    const Result r = run("--headless --frames 300 --dt 0.02 --scene " + std::string(level.scene) + " " + prefs() +
                             " --audio-out " + wav.string(),
                         "POLYLOOP_NO_GL=1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    const auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      return v;
    };
    const auto u16 = [&](std::size_t at) { return u32(at) & 0xffffu; };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u) << "PCM";
    EXPECT_EQ(u16(22), 1u) << "one channel";
    const std::uint32_t rate = u32(24);
    ASSERT_EQ(rate, 44100u);
    EXPECT_EQ(u16(34), 16u) << "bits per sample";
    EXPECT_EQ(bytes.substr(36, 4), "data");
    ASSERT_EQ(u32(40), bytes.size() - 44);
    const std::size_t n = (bytes.size() - 44) / 2;
    EXPECT_EQ(n, 6u * rate) << level.scene << ": 300 frames of 0.02 s";

    // Loudness in windows of 1 ms (44 samples), its mean taken away.
    constexpr std::size_t kWindow = 44;
    std::vector<double> envelope(n / kWindow, 0.0);
    double energy = 0;
    for (std::size_t i = 0; i < envelope.size() * kWindow; ++i) {
      const double sample = static_cast<std::int16_t>(u16(44 + 2 * i)) / 32768.0;
      envelope[i / kWindow] += sample * sample;
      energy += sample * sample;
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(n)), 0.02) << level.scene << " is silent";
    double mean = 0;
    for (const double e : envelope) mean += e / static_cast<double>(envelope.size());
    for (double& e : envelope) e -= mean;
    const double windowSeconds = static_cast<double>(kWindow) / rate, period = 60.0 * level.beats / level.bpm;
    std::size_t bestLag = 0;
    double best = -1e300;
    for (auto lag = static_cast<std::size_t>(0.85 * period / windowSeconds); lag * windowSeconds <= 1.15 * period;
         ++lag) {
      double c = 0;
      for (std::size_t i = 0; i + lag < envelope.size(); ++i) c += envelope[i] * envelope[i + lag];
      if (c > best) best = c, bestLag = lag;
    }
    EXPECT_NEAR(static_cast<double>(bestLag) * windowSeconds, period, 0.01 * period) << level.scene;
  }
}

// Installed, the runner reads <prefix>/share/polyloop beside its bin/; --assets overrides that,
// and without it the runner reads the checkout it was built from. A copy of the runner in a
// prefix whose build list is broken tells which folder was read.
TEST_F(Runner, FindsItsAssetsBesideItsExecutableThenInTheCheckout) {
  const fs::path prefix = fs::path(POLYLOOP_BIN_DIR).parent_path() / ("runner-prefix-" + std::to_string(::getpid()));
  struct Removed {
    fs::path p;
    ~Removed() { fs::remove_all(p); }
  } removed{prefix};
  fs::create_directories(prefix / "bin");
  std::error_code ec;
  // /proc/self/exe names the file itself, so the copy is a hard link (a copy where links fail).
  fs::create_hard_link(fs::path(POLYLOOP_BIN_DIR) / "polyloop", prefix / "bin/polyloop", ec);
  if (ec) fs::copy_file(fs::path(POLYLOOP_BIN_DIR) / "polyloop", prefix / "bin/polyloop");
  const std::string copy = (prefix / "bin/polyloop").string();
  const std::string frames = " --headless --frames 2 --scene SquareScene " + prefs() + " 2>&1";
  const std::string cd = "cd " + dir.string() + " && ";

  // No share/polyloop: the checkout's assets.
  Result r = runner::runCommand(cd + copy + frames);
  EXPECT_EQ(r.status, 0) << r.output;

  const fs::path buildList = prefix / "share/polyloop/scenes/build.json";
  fs::create_directories(buildList.parent_path());
  std::ofstream(buildList) << "[\"SquareScene\",";
  r = runner::runCommand(cd + copy + frames);
  EXPECT_EQ(r.status, 2) << r.output;
  // The checkout's build list is sound: this one is the prefix's.
  EXPECT_NE(r.output.find("scenes/build.json:1:16: invalid JSON"), std::string::npos) << r.output;

  r = runner::runCommand(cd + copy + " --assets " + std::string(POLYLOOP_ASSET_DIR) + frames);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(Runner, BadInputExitsWithStatusTwoAndAClearMessage) {
  std::ofstream(dir / "input.json") << "{\"events\":[{\"frame\":1,\"key\":\"Jump\"}]}";
  struct Case {
    std::string args, expected;
  };
  const std::vector<Case> cases = {
      {"--scene " + std::string(POLYLOOP_TEST_DATA_DIR) + "/scenes/Broken.json",
       "Broken.json:3:62: object 'Wheel', component 'Spinner', field 'degreesPerSecond': expected a number"},
      {"--scene NoSuchScene", "no scene \"NoSuchScene\" in the build list"},
      {"--input " + (dir / "input.json").string(), "input.json:1:29: field 'key': unknown key \"Jump\""},
      {"--frames ten", "option --frames"},
      {"--size 12by7", "option --size"},
      {"--fly", "unknown option \"--fly\""},
  };
  for (const Case& c : cases) {
    const Result r = run("--headless --frames 5 " + prefs() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
