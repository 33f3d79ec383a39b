#pragma once
// [SECTION] Music synthesis
// The game ships no recordings: each level's music is made here from its tempo and a pattern of
// kick, hat and bass steps (the pattern's format is in docs/FORMATS.md).
// Every sample is a function of its frame number alone, so rendering in pieces gives the same
// samples as rendering at once, and the music loops exactly whenever a loop is a whole number
// of frames.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace pl {

struct MusicPattern {
  static constexpr const char* kTypeName = "MusicPattern";
  static void describe(Describe<MusicPattern>& d);

  int stepsPerBeat = 4;
  std::string kick = "x...";
  std::string hat = "..x.";
  std::string bass = "0 . 0 . 0 . 12 . 0 . 0 . 10 . 7 .";
  int root = 33;  // MIDI note of bass token 0 (33 = A1, 55 Hz)

  // "" when the pattern is playable, else what is wrong with it; `field` gets the field's name.
  std::string problem(std::string* field = nullptr) const;
};

template <>
struct FieldTraits<MusicPattern> : FieldTraitsBase<MusicPattern> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string typeName() { return "music pattern {\"stepsPerBeat\", \"kick\", \"hat\", \"bass\", \"root\"}"; }
  static void read(const Json& v, MusicPattern& out, LoadContext& ctx);
  static Json write(const MusicPattern& p) { return writeRecord(typeInfoOf<MusicPattern>(), &p); }
  static Json schema() { return schema::record(typeInfoOf<MusicPattern>()); }
};

class MusicSynth {
 public:
  // The pattern must be playable (MusicPattern::problem() empty); bpm is clamped to 1..1000.
  MusicSynth(float bpm, const MusicPattern& pattern, int sampleRate);

  // Writes the next `frames` mono samples (-1 to 1) and moves the position on.
  void render(float* out, std::size_t frames);
  std::uint64_t position() const { return position_; }
  void seek(std::uint64_t frame) { position_ = frame; }

  int sampleRate() const { return sampleRate_; }
  float bpm() const { return bpm_; }
  double framesPerStep() const { return framesPerStep_; }
  // First frame of step `step` (counted from the start of the music).
  std::uint64_t stepStart(std::uint64_t step) const;
  // Steps after which all three voices start over together.
  std::uint64_t loopSteps() const { return loopSteps_; }
  // The sample at a frame, without moving the position.
  float sampleAt(std::uint64_t frame) const;

  float kickGain = 0.55f, hatGain = 0.15f, bassGain = 0.3f;

 private:
  struct BassStep {
    bool starts = false;  // a note starts here
    bool sounds = false;  // a note starts or holds here
    float frequency = 0;  // of the note sounding here
    int noteStart = 0;    // index of the step the sounding note started on
    int noteLength = 0;   // in steps
  };
  float kickAt(std::uint64_t frame, std::uint64_t step) const;
  float hatAt(std::uint64_t frame, std::uint64_t step) const;
  float bassAt(std::uint64_t frame, std::uint64_t step) const;
  std::uint64_t stepOf(std::uint64_t frame) const;

  float bpm_;
  int sampleRate_;
  double framesPerStep_;
  std::vector<bool> kick_, hat_;
  std::vector<BassStep> bass_;
  std::uint64_t loopSteps_ = 1;
  std::uint64_t position_ = 0;
};

}  // namespace pl
