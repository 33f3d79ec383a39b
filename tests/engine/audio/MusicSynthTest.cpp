#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/MusicSynth.h"

namespace pl {
namespace {

constexpr int kRate = 44100;

MusicPattern only(const char* kick, const char* hat, const char* bass, int root = 33, int stepsPerBeat = 4) {
  MusicPattern p;
  p.kick = kick;
  p.hat = hat;
  p.bass = bass;
  p.root = root;
  p.stepsPerBeat = stepsPerBeat;
  return p;
}

std::vector<float> render(MusicSynth& s, std::size_t frames) {
  std::vector<float> out(frames);
  s.render(out.data(), frames);
  return out;
}

// Index of the first sample at or after `from` that is not silent; out.size() when none.
std::size_t onset(const std::vector<float>& out, std::size_t from) {
  for (std::size_t i = from; i < out.size(); ++i)
    if (std::fabs(out[i]) > 1e-4f) return i;
  return out.size();
}

// Kicks start exactly on each beat's first frame (a sine from phase 0), after silence: the kick is
// 0.25 s long and the beats at these tempos are longer. 97.5 BPM has a fractional frame count
// per step (6784.6...), so rounding of beat positions is covered too.
TEST(MusicSynth, KicksLandOnBeatBoundaries) {
  for (float bpm : {97.5f, 120.0f, 140.0f, 180.0f}) {
    SCOPED_TRACE(bpm);
    MusicSynth s(bpm, only("x...", "", ""), kRate);
    const double framesPerBeat = kRate * 60.0 / bpm;
    const auto out = render(s, static_cast<std::size_t>(framesPerBeat * 6));
    for (std::uint64_t beat = 0; beat < 5; ++beat) {
      const std::size_t start = s.stepStart(beat * 4);
      EXPECT_NEAR(static_cast<double>(start), beat * framesPerBeat, 0.5);
      EXPECT_EQ(out[start], 0.0f);
      EXPECT_EQ(onset(out, start), start + 1) << "beat " << beat;
      if (beat > 0) {
        EXPECT_EQ(onset(out, start - static_cast<std::size_t>(0.05 * kRate)), start + 1)
            << "silence before beat " << beat;
      }
      float peak = 0;
      for (std::size_t i = start; i < start + kRate / 20; ++i) peak = std::max(peak, std::fabs(out[i]));
      EXPECT_GT(peak, 0.8f * s.kickGain) << "a full kick on beat " << beat;
    }
  }
}

TEST(MusicSynth, HatsLandOnTheOffBeats) {
  MusicSynth s(128, only("", "..x.", ""), kRate);
  const auto out = render(s, kRate * 3);
  for (std::uint64_t beat = 0; beat < 5; ++beat) {
    const std::size_t onBeat = s.stepStart(beat * 4), offBeat = s.stepStart(beat * 4 + 2);
    EXPECT_LE(onset(out, onBeat), offBeat + 1) << "beat " << beat;
    EXPECT_GE(onset(out, onBeat), offBeat) << "nothing on the beat itself " << beat;
  }
}

// A held bass note of one beat: its pitch, from rising zero crossings over the middle of the note.
TEST(MusicSynth, BassNotesSoundAtTheirPitch) {
  struct Case {
    const char* line;
    int root;
    double hz;
  } cases[] = {
      {"0 - - -", 45, 110.0},    // A2
      {"12 - - -", 45, 220.0},   // an octave up
      {"-5 - - -", 50, 110.0},   // D3 minus a fourth is A2
      {"7 - - -", 33, 82.4069},  // A1 plus a fifth: E2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MusicSynth s(120, only("", "", c.line, c.root), kRate);  // one beat = 0.5 s
    const auto out = render(s, kRate / 2);
    const std::size_t from = kRate / 20, to = kRate * 9 / 20;  // 0.05 s to 0.45 s
    int rising = 0;
    for (std::size_t i = from; i < to; ++i)
      if (out[i - 1] < 0 && out[i] >= 0) ++rising;
    EXPECT_NEAR(rising, c.hz * 0.4, 1.5);
  }
}

TEST(MusicSynth, RestsAndNoteEndsAreSilent) {
  MusicSynth s(120, only("", "", "0 . 3 -"), kRate);
  const auto out = render(s, s.stepStart(4) + 10);
  const std::size_t rest = s.stepStart(1), next = s.stepStart(2);
  for (std::size_t i = rest; i < next; ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i << " in the rest";
  EXPECT_NEAR(out[s.stepStart(1) - 1], 0.0f, 1e-3f) << "the note released before the rest";
  EXPECT_NE(onset(out, next), out.size());
}

TEST(MusicSynth, PiecesRenderTheSameSamplesAsOneCall) {
  MusicSynth whole(133, MusicPattern{}, kRate), pieces(133, MusicPattern{}, kRate);
  const auto a = render(whole, 50000);
  const std::size_t sizes[] = {1, 333, 2048, 7, 4096};
  std::vector<float> b;
  for (std::size_t k = 0; b.size() < a.size(); ++k) {
    const auto part = render(pieces, std::min(sizes[k % 5], a.size() - b.size()));
    b.insert(b.end(), part.begin(), part.end());
  }
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i], b[i]) << "frame " << i;
}

// At 140 BPM a step is exactly 4725 frames; the default pattern starts over every 16 steps.
TEST(MusicSynth, TheMusicLoopsExactly) {
  MusicSynth s(140, MusicPattern{}, kRate);
  ASSERT_EQ(s.framesPerStep(), 4725.0);
  ASSERT_EQ(s.loopSteps(), 16u);
  const std::size_t loop = 16 * 4725;
  const auto out = render(s, loop * 2 + 1000);
  float peak = 0;
  for (std::size_t i = 0; i < loop + 1000; ++i) {
    ASSERT_EQ(out[i], out[i + loop]) << "frame " << i;
    ASSERT_LE(std::fabs(out[i]), 1.0f);
    peak = std::max(peak, std::fabs(out[i]));
  }
  EXPECT_GT(peak, 0.3f);
}

TEST(MusicSynth, PatternProblemsNameTheirField) {
  struct Case {
    MusicPattern pattern;
    const char* field;
    const char* problem;
  } cases[] = {
      {only("x.o.", "", ""), "kick", "unexpected 'o'"},
      {only("", "x_", ""), "hat", "unexpected '_'"},
      {only("", "", "- 0"), "bass", "step 1 \"-\": a hold '-' needs a note before it"},
      {only("", "", "0 . - 0"), "bass", "step 3"},
      {only("", "", "0 q"), "bass", "step 2 \"q\": expected semitones"},
      {only("", "", "0 100"), "bass", "outside MIDI notes"},
      {only("", "", "", 200), "root", "MIDI note"},
      {only("x", "", "", 33, 0), "stepsPerBeat", "1 to 16"},
  };
  for (const Case& c : cases) {
    std::string field;
    const std::string problem = c.pattern.problem(&field);
    EXPECT_EQ(field, c.field) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  EXPECT_EQ(MusicPattern{}.problem(), "");
  EXPECT_EQ(only("x... X.x.", "", " 0 - -  . -12 ").problem(), "");
}

}  // namespace
}  // namespace pl
