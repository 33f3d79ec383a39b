/*
 * Checks noise settings and converts the two enums to and from their text names. Validation stops
 * at the first bad field and reports it as text, which MakeParams turns into an exception. The
 * names returned here are exactly the strings the parsers accept, so a new enumerator needs
 * changes in the validator, the name function and the parser together.
 */
#include "noise/NoiseSettings.h"

#include <cmath>

namespace pl::noise {

std::string ValidateNoiseSettings(const NoiseSettings& s) {
  // An enum with a fixed underlying type can hold any int32 through a cast, so membership is
  // tested explicitly.
  if (s.noiseType != NoiseType::Gradient && s.noiseType != NoiseType::Value) return "noiseType: unknown noise type";
  if (s.fractalType != FractalType::FBm && s.fractalType != FractalType::Billow && s.fractalType != FractalType::Ridged)
    return "fractalType: unknown fractal type";
  // The isfinite test is needed because NaN would slip past the <= comparison.
  if (!std::isfinite(s.frequency) || s.frequency <= 0.0f) return "frequency: expected a finite number above 0";
  if (s.octaves < 1 || s.octaves > 16) return "octaves: expected an integer from 1 to 16";
  if (!std::isfinite(s.lacunarity) || s.lacunarity <= 0.0f) return "lacunarity: expected a finite number above 0";
  if (!std::isfinite(s.gain) || s.gain <= 0.0f) return "gain: expected a finite number above 0";
  // Zero is allowed here and switches the perturbation off.
  if (!std::isfinite(s.perturbAmp) || s.perturbAmp < 0.0f) return "perturbAmp: expected a finite number of 0 or more";
  if (!std::isfinite(s.perturbFrequency) || s.perturbFrequency <= 0.0f)
    return "perturbFrequency: expected a finite number above 0";
  return {};
}

const char* NoiseTypeName(NoiseType t) { return t == NoiseType::Value ? "Value" : "Gradient"; }

const char* FractalTypeName(FractalType t) {
  switch (t) {
    case FractalType::Billow: return "Billow";
    case FractalType::Ridged: return "Ridged";
    case FractalType::FBm: break;
  }
  return "FBm";
}

// Matching is exact and case-sensitive; on failure out keeps its previous value.
bool ParseNoiseType(const std::string& text, NoiseType& out) {
  if (text == "Gradient") {
    out = NoiseType::Gradient;
    return true;
  }
  if (text == "Value") {
    out = NoiseType::Value;
    return true;
  }
  return false;
}

bool ParseFractalType(const std::string& text, FractalType& out) {
  if (text == "FBm") {
    out = FractalType::FBm;
    return true;
  }
  if (text == "Billow") {
    out = FractalType::Billow;
    return true;
  }
  if (text == "Ridged") {
    out = FractalType::Ridged;
    return true;
  }
  return false;
}

}  // namespace pl::noise
