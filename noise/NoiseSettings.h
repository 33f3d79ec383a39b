#pragma once
// Settings of one coherent-noise source, shared by the scalar and the batch generator: for the
// same settings and positions both give the same values.
#include <cstdint>
#include <string>

namespace pl::noise {

enum class NoiseType : std::int32_t {
  Gradient = 0,  // Perlin-style gradient noise with quintic fade
  Value = 1,     // value noise: a hashed value per lattice corner, same fade
};

enum class FractalType : std::int32_t {
  FBm = 0,     // plain sum of octaves
  Billow = 1,  // 2|n| - 1 per octave: rounded bumps
  Ridged = 2,  // 1 - 2|n| per octave: sharp crests and cracks
};

struct NoiseSettings {
  NoiseType noiseType = NoiseType::Gradient;
  std::int32_t seed = 1337;
  float frequency = 0.01f;  // per world voxel unit
  std::int32_t octaves = 3;
  float lacunarity = 2.0f;  // frequency factor from one octave to the next
  float gain = 0.5f;        // amplitude factor from one octave to the next
  FractalType fractalType = FractalType::FBm;
  // Gradient perturbation (scalar only): each coordinate moves by at most perturbAmp.
  float perturbAmp = 0.0f;
  float perturbFrequency = 0.01f;
};

// Empty when the settings are usable; otherwise the name of the first bad field and why.
std::string ValidateNoiseSettings(const NoiseSettings& s);

const char* NoiseTypeName(NoiseType t);
const char* FractalTypeName(FractalType t);
// Parses the names above; false when the text names none.
bool ParseNoiseType(const std::string& text, NoiseType& out);
bool ParseFractalType(const std::string& text, FractalType& out);

}  // namespace pl::noise
