#include <gtest/gtest.h>

#include <AL/al.h>  // Required for: reading the listener gain back from the device

#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>

#include <unistd.h>  // Required for: getpid

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/StateDump.h"

namespace pl {
namespace {

// OpenAL Soft's "null" backend: a real device that mixes into nothing, so the device cases run on
// machines without sound hardware. Set before the library first reads its configuration.
const bool kNullBackend = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  return true;
}();

struct Audio : ::testing::Test {
  std::filesystem::path assets;
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    registerAudioComponents();
    assets = std::filesystem::temp_directory_path() / ("polyloop-audio-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(assets / "scenes");
    engine = std::make_unique<Engine>(EngineConfig{assets.string(), std::nullopt});
  }
  void TearDown() override {
    engine.reset();
    std::filesystem::remove_all(assets);
  }
  std::string load(const std::string& text) {
    std::ofstream(assets / "scenes/Level.json") << text;
    try {
      engine->loadSceneNow((assets / "scenes/Level.json").string());
    } catch (const DataError& e) { return e.what(); }
    return "";
  }
  MusicPlayer& music(const std::string& name = "Music") {
    return *engine->scene().find(name)->getComponent<MusicPlayer>();
  }
};

const char* kLevel = R"({ "objects": [ { "name": "Music", "components": [ { "type": "MusicPlayer", "bpm": 128,
  "pattern": { "kick": "x...", "hat": "..x.", "bass": "0 - . 7", "root": 36 } } ] } ] })";

TEST_F(Audio, WithoutADeviceTheVolumeIsKeptAndReported) {
  ASSERT_EQ(load(kLevel), "");
  AudioSystem audio;  // as headless runs make it: no device is opened
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_EQ(audio.deviceProblem(), "");
  struct Case {
    float volume, gain;
  } cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    engine->app().audioVolume = c.volume;
    engine->step(1 / 60.0f);
    audio.update(*engine);
    EXPECT_EQ(audio.listenerGain(), c.gain);
  }
  engine->app().audioVolume = 0.0f;  // muted
  engine->step(1 / 60.0f);
  audio.update(*engine);
  EXPECT_EQ(dumpState(*engine)["audioVolume"], 0.0f);
  EXPECT_EQ(audio.currentMusic(), &music()) << "the level's music plays, unheard";
  EXPECT_EQ(music().musicTime, 0.0f) << "nothing is rendered without a device";
  EXPECT_EQ(audio.queuedBuffers(), 0);
}

TEST_F(Audio, TheLevelsTempoAndPatternComeFromSceneData) {
  ASSERT_EQ(load(kLevel), "");
  engine->step(1 / 60.0f);
  MusicPlayer& m = music();
  EXPECT_EQ(m.bpm, 128.0f);
  EXPECT_EQ(m.pattern.bass, "0 - . 7");
  EXPECT_EQ(m.pattern.root, 36);
  EXPECT_EQ(m.pattern.stepsPerBeat, 4) << "unset pattern fields keep their defaults";
  EXPECT_TRUE(m.isPlaying) << "playOnAwake";

  // What the player renders is the synth of its fields, from the top after every Play().
  std::vector<float> a(3000), b(3000);
  m.render(a.data(), a.size(), 22050);
  MusicSynth reference(128, m.pattern, 22050);
  reference.render(b.data(), b.size());
  EXPECT_EQ(a, b);
  m.Stop();
  m.render(a.data(), a.size(), 22050);
  EXPECT_EQ(a, std::vector<float>(3000, 0.0f)) << "silent while stopped";
  m.Play();
  m.render(a.data(), a.size(), 22050);
  EXPECT_EQ(a, b);
}

TEST_F(Audio, ATempoChangeCarriesOnFromTheSameBeat) {
  ASSERT_EQ(load(kLevel), "");
  MusicPlayer& m = music();
  m.Play();
  std::vector<float> out(44100);  // one second at 128 BPM
  m.render(out.data(), out.size(), 44100);
  m.bpm = 64;
  m.render(out.data(), 100, 44100);
  // 8.53 steps into the music at 128 BPM are 88200 frames into it at 64 BPM.
  std::vector<float> expected(100);
  MusicSynth at(64, m.pattern, 44100);
  at.seek(88200);
  at.render(expected.data(), expected.size());
  for (std::size_t i = 0; i < 100; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
}

TEST_F(Audio, BadPatternsStopTheLoadAtTheirField) {
  const std::string err = load(R"({ "objects": [ { "name": "Music", "components": [ { "type": "MusicPlayer",
    "pattern": { "kick": "x...",
                 "bass": "- 3" } } ] } ] })");
  EXPECT_NE(err.find("Level.json:3:"), std::string::npos) << err;
  EXPECT_NE(err.find("field 'pattern'"), std::string::npos) << err;
  EXPECT_NE(err.find("a hold '-' needs a note before it"), std::string::npos) << err;
}

// With a device (the null backend): the gain reaches the listener, the music fills the queue and
// plays, another scene's music takes over, and no music empties the queue.
TEST_F(Audio, TheDeviceGetsTheVolumeAndTheStream) {
  ASSERT_TRUE(kNullBackend);
  AudioSystem audio(AudioConfig{true, 44100, 1024, 3});
  if (!audio.hasDevice()) GTEST_SKIP() << "OpenAL could not open its null device: " << audio.deviceProblem();
  ASSERT_EQ(load(kLevel), "");
  engine->app().audioVolume = 0.4f;
  engine->step(1 / 60.0f);
  audio.update(*engine);
  ALfloat gain = -1;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.4f);
  EXPECT_EQ(audio.queuedBuffers(), 3);
  EXPECT_TRUE(audio.sourcePlaying());
  EXPECT_NEAR(music().musicTime, 3 * 1024 / 44100.0, 1e-4);

  ASSERT_EQ(load(R"({ "objects": [ { "name": "Other", "components": [ { "type": "MusicPlayer", "bpm": 90 } ] } ] })"),
            "");
  engine->step(1 / 60.0f);
  audio.update(*engine);
  EXPECT_EQ(audio.currentMusic(), &music("Other"));
  EXPECT_EQ(audio.queuedBuffers(), 3) << "the queue holds only the new music";

  music("Other").Stop();
  engine->app().audioVolume = 0;
  audio.update(*engine);
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(audio.currentMusic(), nullptr);
  EXPECT_EQ(audio.queuedBuffers(), 0);
  EXPECT_FALSE(audio.sourcePlaying());
}

// A capture is the music a listener would hear, frame by frame: as many samples as the frames'
// durations add up to (frames of 1/60 s at 44.1 kHz are 735 samples each, those of 0.01 s 441),
// the synthesised samples under the music's and the global gain, silence once the global volume
// is 0, and nothing past its limit but the flag that says so.
TEST_F(Audio, ACaptureKeepsTheMusicAListenerHearsForTheRunsLength) {
  ASSERT_EQ(load(kLevel), "");
  AudioConfig config;
  config.capture = true;
  config.captureSeconds = 0.1;
  AudioSystem audio(config);
  music().volume = 0.5f;
  engine->step(1.0f / 60.0f);
  audio.update(*engine);
  ASSERT_EQ(audio.captured().size(), 735u);
  MusicSynth synth(128, music().pattern, 44100);
  std::vector<float> expected(735);
  synth.render(expected.data(), expected.size());
  int loud = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(audio.captured()[i] / 32767.0, expected[i] * 0.5, 1.0 / 32767.0) << "sample " << i;
    loud += std::abs(audio.captured()[i]) > 1000;
  }
  EXPECT_GT(loud, 100) << "the first beat's kick is heard";

  engine->app().audioVolume = 0.0f;
  for (int i = 0; i < 3; ++i) {
    engine->step(0.01f);
    audio.update(*engine);
  }
  ASSERT_EQ(audio.captured().size(), 735u + 3 * 441u);
  for (std::size_t i = 735; i < audio.captured().size(); ++i) ASSERT_EQ(audio.captured()[i], 0) << "sample " << i;
  EXPECT_FALSE(audio.captureOverflowed());
  engine->step(0.1f);
  audio.update(*engine);
  EXPECT_TRUE(audio.captureOverflowed());
  EXPECT_EQ(audio.captured().size(), 735u + 3 * 441u);
}

}  // namespace
}  // namespace pl
