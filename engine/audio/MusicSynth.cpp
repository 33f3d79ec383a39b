/*
 * Turns step patterns written as text into samples of a kick, a hat and a bass.
 * MusicPattern::problem() checks the text, and the MusicSynth constructor parses it into one table
 * per voice without reporting errors. render() then asks sampleAt() for each frame: the frame's
 * step is found, and each voice looks back from it to the hit or note that is sounding. A sample
 * depends only on its frame number and those tables, so position_ is the only state that rendering
 * changes.
 */
#include "engine/audio/MusicSynth.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace pl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Lengths, sweep and decay times are in seconds, kKickFrom and kKickTo in Hz.
constexpr double kKickLength = 0.25, kKickFrom = 150, kKickTo = 48, kKickSweep = 0.03, kKickDecay = 0.09;
constexpr double kHatLength = 0.05, kHatDecay = 0.012;
constexpr double kBassAttack = 0.004, kBassRelease = 0.015;
constexpr int kBassHarmonics = 6;

std::vector<std::string> tokens(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Hits of a drum line: 'x' or 'X' hits, '.' rests, spaces group steps for the eye.
std::string readHits(const std::string& line, std::vector<bool>* out) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    if (c != 'x' && c != 'X' && c != '.')
      return std::string("unexpected '") + c + "': use 'x' for a hit and '.' for a rest";
    // A null out only checks the line, as problem() does; the constructor passes a vector to fill.
    if (out) out->push_back(c != '.');
  }
  return "";
}

// Negative numbers are allowed. std::stoi throws on text without a number and on overflow, and
// stops quietly at trailing characters: "7b" uses 1 of 2 characters and is rejected by the length
// test.
bool parseSemitones(const std::string& t, int& out) {
  std::size_t used = 0;
  try {
    out = std::stoi(t, &used);
  } catch (...) { return false; }
  return used == t.size();
}

// Deterministic white noise in [-1, 1] for one hat hit.
float noise(std::uint64_t seed, std::uint64_t k) {
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + k * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  // The top 53 bits fit a double exactly, and the divisor is 2^53, so the quotient lies from 0 to
  // below 1 before it is stretched to -1..1.
  return static_cast<float>(static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0);
}

}  // namespace

void MusicPattern::describe(Describe<MusicPattern>& d) {
  d.doc("Steps of the three voices, stepsPerBeat steps to a beat, each voice looping on its own");
  d.field("stepsPerBeat", &MusicPattern::stepsPerBeat).doc("Steps in one beat");
  d.field("kick", &MusicPattern::kick)
      .doc("Kick steps: \"x\" hits (a sine falling from 150 Hz to 48 Hz, 0.25 s), \".\" rests");
  d.field("hat", &MusicPattern::hat).doc("Hi-hat steps: \"x\" hits (50 ms of high-passed noise), \".\" rests");
  d.field("bass", &MusicPattern::bass)
      .doc("Bass tokens, one a step, space-separated: semitones above root start a note, \"-\" holds, \".\" rests");
  d.field("root", &MusicPattern::root).doc("MIDI note of bass token 0 (33: A1, 55 Hz)");
}

// Returns the first problem found, or "" for a usable pattern. The field name is written only when
// there is a problem and the caller passed a pointer.
std::string MusicPattern::problem(std::string* field) const {
  auto bad = [field](const char* f, std::string what) {
    if (field) *field = f;
    return what;
  };
  if (stepsPerBeat < 1 || stepsPerBeat > 16) return bad("stepsPerBeat", "expected 1 to 16 steps per beat");
  if (root < 0 || root > 127) return bad("root", "expected a MIDI note from 0 to 127");
  if (kick.size() > 1024 || hat.size() > 1024 || bass.size() > 8192)
    return bad(kick.size() > 1024 ? "kick" : hat.size() > 1024 ? "hat" : "bass", "pattern too long");
  if (std::string p = readHits(kick, nullptr); !p.empty()) return bad("kick", p);
  if (std::string p = readHits(hat, nullptr); !p.empty()) return bad("hat", p);
  // True while a note can be held. In "0 - . -" the first hold is fine, but the rest clears the
  // flag and step 4 is an error. It starts false, so a note cannot be held across the loop's end
  // into step 1.
  bool noteBefore = false;
  const std::vector<std::string> steps = tokens(bass);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& t = steps[i];
    const std::string at = "step " + std::to_string(i + 1) + " \"" + t + "\": ";
    if (t == ".") {
      noteBefore = false;
    } else if (t == "-") {
      if (!noteBefore) return bad("bass", at + "a hold '-' needs a note before it");
    } else {
      int semis = 0;
      if (!parseSemitones(t, semis))
        return bad("bass", at + "expected semitones above the root (an integer), '-' to hold or '.' to rest");
      if (root + semis < 0 || root + semis > 127) return bad("bass", at + "the note falls outside MIDI notes 0 to 127");
      noteBefore = true;
    }
  }
  return "";
}

void FieldTraits<MusicPattern>::read(const Json& v, MusicPattern& out, LoadContext& ctx) {
  readRecord(typeInfoOf<MusicPattern>(), &out, v, ctx);
  std::string field;
  const std::string problem = out.problem(&field);
  // Checked after the whole record is read, because the range of a bass token depends on root.
  if (!problem.empty()) {
    ctx.push(field);
    ctx.fail(problem);
  }
}

MusicSynth::MusicSynth(float bpm, const MusicPattern& pattern, int sampleRate)
    : bpm_(std::clamp(std::isfinite(bpm) ? bpm : 120.0f, 1.0f, 1000.0f)), sampleRate_(std::max(sampleRate, 1)) {
  // Kept as a fraction: 120 bpm with 4 steps a beat at 44100 Hz gives 5512.5 frames. The lower
  // limits of 1 on the rate, tempo and steps keep the division away from zero.
  framesPerStep_ = sampleRate_ * 60.0 / (static_cast<double>(bpm_) * std::max(pattern.stepsPerBeat, 1));
  readHits(pattern.kick, &kick_);
  readHits(pattern.hat, &hat_);
  const std::vector<std::string> steps = tokens(pattern.bass);
  bass_.resize(steps.size());
  // Index of the step where the current note began, or -1 during a rest.
  int start = -1;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    BassStep& b = bass_[i];
    if (steps[i] == ".") {
      start = -1;
      continue;
    }
    if (steps[i] != "-") {
      int semis = 0;
      parseSemitones(steps[i], semis);
      start = static_cast<int>(i);
      b.starts = true;
      // Equal temperament around MIDI note 69 at 440 Hz: root 33 with token 12 is note 45, two
      // octaves lower, 110 Hz.
      b.frequency = static_cast<float>(440.0 * std::pow(2.0, (pattern.root + semis - 69) / 12.0));
    }
    if (start < 0) continue;  // a stray hold: only an unchecked pattern has one
    b.sounds = true;
    b.noteStart = start;
    b.frequency = bass_[static_cast<std::size_t>(start)].frequency;
    // The length is counted on the note's first step, since it is known only when the note ends.
    // For "0 - - ." step 0 reaches 3, and the loop below copies that 3 to the two holds.
    ++bass_[static_cast<std::size_t>(start)].noteLength;
  }
  for (BassStep& b : bass_)
    if (b.sounds) b.noteLength = bass_[static_cast<std::size_t>(b.noteStart)].noteLength;
  // Steps until all voices line up again: lines of 3, 4 and 6 steps give 12. Empty voices are
  // skipped because a zero would make the result 0, and hatAt() divides by it.
  std::uint64_t loop = 1;
  for (std::size_t n : {kick_.size(), hat_.size(), bass_.size()})
    if (n > 0) loop = std::lcm(loop, static_cast<std::uint64_t>(n));
  loopSteps_ = loop;
}

// Rounds from the step's absolute number instead of adding rounded lengths, so errors do not pile
// up: at 5512.5 frames a step, step 1 starts at 5513 and step 2 at 11025.
std::uint64_t MusicSynth::stepStart(std::uint64_t step) const {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(step) * framesPerStep_));
}

std::uint64_t MusicSynth::stepOf(std::uint64_t frame) const {
  // The division is only a first guess, as step starts are rounded. With 100.3 frames a step, step
  // 1 starts at frame 100, yet 100 / 100.3 truncates to 0; the second loop corrects it to 1.
  auto s = static_cast<std::uint64_t>(static_cast<double>(frame) / framesPerStep_);
  while (s > 0 && stepStart(s) > frame) --s;
  while (stepStart(s + 1) <= frame) ++s;
  return s;
}

float MusicSynth::kickAt(std::uint64_t frame, std::uint64_t step) const {
  if (kick_.empty()) return 0;
  // How many steps back a kick can still be sounding, plus one for rounding. At 4725 frames a step
  // and 44100 Hz, 0.25 s spans 2.33 steps, giving 3 + 1 = 4.
  const auto back = static_cast<std::uint64_t>(std::ceil(kKickLength * sampleRate_ / framesPerStep_)) + 1;
  // The test against step keeps the unsigned subtraction from wrapping near the start of the
  // music.
  for (std::uint64_t i = 0; i <= back && i <= step; ++i) {
    const std::uint64_t h = step - i;
    if (!kick_[h % kick_.size()]) continue;
    const double t = static_cast<double>(frame - stepStart(h)) / sampleRate_;  // the latest kick cuts older ones
    if (t >= kKickLength) return 0;
    // The integral of the falling frequency 48 + 102 * exp(-t / 0.03). Multiplying the momentary
    // frequency by t instead would bend the pitch wrongly during the sweep.
    const double phase = kTwoPi * (kKickTo * t + (kKickFrom - kKickTo) * kKickSweep * (1 - std::exp(-t / kKickSweep)));
    // At 0.25 s the decay still leaves about 6 percent, so the last 10 ms ramp to zero to avoid a
    // click.
    const double fade = std::min(1.0, (kKickLength - t) / 0.01);
    return static_cast<float>(std::sin(phase) * std::exp(-t / kKickDecay) * fade);
  }
  return 0;
}

float MusicSynth::hatAt(std::uint64_t frame, std::uint64_t step) const {
  if (hat_.empty()) return 0;
  const auto back = static_cast<std::uint64_t>(std::ceil(kHatLength * sampleRate_ / framesPerStep_)) + 1;
  for (std::uint64_t i = 0; i <= back && i <= step; ++i) {
    const std::uint64_t h = step - i;
    if (!hat_[h % hat_.size()]) continue;
    const std::uint64_t k = frame - stepStart(h);
    const double t = static_cast<double>(k) / sampleRate_;
    if (t >= kHatLength) return 0;
    const std::uint64_t seed = h % loopSteps_;  // the same noise on every pass of the loop
    // A first difference of white noise: most of its energy sits high, where hats belong.
    const float hp = 0.5f * (noise(seed, k) - (k > 0 ? noise(seed, k - 1) : 0.0f));
    // At 50 ms the decay is down to about 1.5 percent, so the hat ends without the kick's extra
    // fade.
    return static_cast<float>(hp * std::exp(-t / kHatDecay));
  }
  return 0;
}

float MusicSynth::bassAt(std::uint64_t frame, std::uint64_t step) const {
  if (bass_.empty()) return 0;
  const std::size_t idx = static_cast<std::size_t>(step % bass_.size());
  const BassStep& b = bass_[idx];
  if (!b.sounds) return 0;
  // Turns the note's index in the pattern into an absolute step. With 8 bass steps, step 21 is
  // index 5; if its note began at index 4, start is 20. Notes do not cross the pattern's end, so
  // the difference is not negative.
  const std::uint64_t start = step - (idx - static_cast<std::size_t>(b.noteStart));
  const double t = static_cast<double>(frame - stepStart(start)) / sampleRate_;
  const double length =
      static_cast<double>(stepStart(start + static_cast<std::uint64_t>(b.noteLength)) - stepStart(start)) / sampleRate_;
  // A 4 ms attack, a sag from full level towards 0.7, and a 15 ms release that reaches zero as the
  // note's last step ends, so the next note starts from silence.
  const double env = std::min(1.0, t / kBassAttack) * (0.7 + 0.3 * std::exp(-t / 0.1)) *
                     std::clamp((length - t) / kBassRelease, 0.0, 1.0);
  // A sawtooth from its first harmonics: warm, and free of the aliasing of a naive ramp.
  double saw = 0;
  for (int k = 1; k <= kBassHarmonics; ++k) saw += std::sin(kTwoPi * k * b.frequency * t) / k;
  return static_cast<float>(0.6 * saw * env);
}

float MusicSynth::sampleAt(std::uint64_t frame) const {
  const std::uint64_t step = stepOf(frame);
  const float mix = kickGain * kickAt(frame, step) + hatGain * hatAt(frame, step) + bassGain * bassAt(frame, step);
  // The voices can add up to more than full scale; the peaks are cut here.
  return std::clamp(mix, -1.0f, 1.0f);
}

void MusicSynth::render(float* out, std::size_t frames) {
  // Frames are absolute, so splitting a stretch into several calls yields the same samples as one
  // long call.
  for (std::size_t i = 0; i < frames; ++i) out[i] = sampleAt(position_ + i);
  position_ += frames;
}

}  // namespace pl
