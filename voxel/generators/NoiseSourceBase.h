#pragma once
// The settings every noise-source component reads from scene data; NoiseSource builds a scalar
// noise generator from them, NoiseSetSource a batch one. The generator is built when the
// component wakes (before any creation step, so generators can read it in Configure) and is
// then only read, from any number of worker threads.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "noise/NoiseSettings.h"

PL_ENUM_NAMES(pl::noise::NoiseType, {pl::noise::NoiseType::Gradient, "Gradient"},
              {pl::noise::NoiseType::Value, "Value"});
PL_ENUM_NAMES(pl::noise::FractalType, {pl::noise::FractalType::FBm, "FBm"}, {pl::noise::FractalType::Billow, "Billow"},
              {pl::noise::FractalType::Ridged, "Ridged"});

namespace VoxelEngine {

class NoiseSourceBase : public pl::Component {
 public:
  static void describe(pl::Describe<NoiseSourceBase>& d);

  pl::noise::NoiseType noiseType = pl::noise::NoiseType::Gradient;
  int seed = 1337;
  float frequency = 0.01f;
  int octaves = 3;
  float lacunarity = 2.0f;
  float gain = 0.5f;
  pl::noise::FractalType fractalType = pl::noise::FractalType::FBm;
  float perturbAmp = 0.0f;
  float perturbFrequency = 0.01f;

  pl::noise::NoiseSettings Settings() const;
  void SetSettings(const pl::noise::NoiseSettings& s);
  // Builds the generator from the fields. Throws pl::DataError naming the object, the
  // component and the field when a value is out of range.
  virtual void Rebuild() = 0;

 protected:
  void wake() override {
    owner_ = &object();
    Rebuild();
  }
  // Where this component is, for messages.
  std::string Where() const;

 private:
  const pl::Object* owner_ = nullptr;  // set when woken; none outside a scene
};

}  // namespace VoxelEngine
