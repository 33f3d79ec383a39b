// NoiseSourceBase, NoiseSource and NoiseSetSource.
#include "voxel/generators/NoiseSource.h"

#include <stdexcept>

#include "engine/core/DataError.h"
#include "engine/core/Object.h"
#include "voxel/generators/NoiseSetSource.h"

namespace VoxelEngine {

// Binds the fields shared by both noise-source components to their scene-data names. Build checks
// the values together, each time Rebuild runs.
void NoiseSourceBase::describe(pl::Describe<NoiseSourceBase>& d) {
  d.field("noiseType", &NoiseSourceBase::noiseType).doc("Gradient or value noise");
  d.field("seed", &NoiseSourceBase::seed).doc("Seed of the noise");
  d.field("frequency", &NoiseSourceBase::frequency).doc("Frequency of the first octave").unit("1/voxel");
  d.field("octaves", &NoiseSourceBase::octaves).doc("Octaves summed");
  d.field("lacunarity", &NoiseSourceBase::lacunarity).doc("Frequency factor from one octave to the next");
  d.field("gain", &NoiseSourceBase::gain).doc("Amplitude factor from one octave to the next");
  d.field("fractalType", &NoiseSourceBase::fractalType)
      .doc("How octaves combine: FBm (sum), Billow (absolute values) or Ridged");
  d.field("perturbAmp", &NoiseSourceBase::perturbAmp)
      .doc("Amplitude of the gradient perturbation of the input position (0: none)")
      .unit("voxels");
  d.field("perturbFrequency", &NoiseSourceBase::perturbFrequency).doc("Frequency of the perturbation").unit("1/voxel");
}

// Must copy the same fields as SetSettings: one left out here would reach the generator with the
// default of NoiseSettings, whatever the component holds.
pl::noise::NoiseSettings NoiseSourceBase::Settings() const {
  pl::noise::NoiseSettings s;
  s.noiseType = noiseType;
  s.seed = seed;
  s.frequency = frequency;
  s.octaves = octaves;
  s.lacunarity = lacunarity;
  s.gain = gain;
  s.fractalType = fractalType;
  s.perturbAmp = perturbAmp;
  s.perturbFrequency = perturbFrequency;
  return s;
}

// Stores all the fields before calling Rebuild, because Rebuild reads them back through Settings.
// If validation throws, the new field values stay, along with the generator built earlier, if
// there was one.
void NoiseSourceBase::SetSettings(const pl::noise::NoiseSettings& s) {
  noiseType = s.noiseType;
  seed = s.seed;
  frequency = s.frequency;
  octaves = s.octaves;
  lacunarity = s.lacunarity;
  gain = s.gain;
  fractalType = s.fractalType;
  perturbAmp = s.perturbAmp;
  perturbFrequency = s.perturbFrequency;
  Rebuild();
}

// The text ends in a dot so that a message can follow directly; Build appends the validation error
// to it.
std::string NoiseSourceBase::Where() const {
  // A component made outside any scene (tools, tests) has no object to name.
  return (owner_ ? "object \"" + owner_->path() + "\", " : std::string()) + typeName() + ".";
}

namespace {
// Validates before constructing, and the callers assign noise_ only after the return, so a throw
// leaves their previous generator in place.
template <class Noise>
std::shared_ptr<const Noise> Build(const NoiseSourceBase& src, const std::string& where) {
  const std::string err = pl::noise::ValidateNoiseSettings(src.Settings());
  if (!err.empty()) throw pl::DataError(where + err);
  return std::make_shared<const Noise>(src.Settings());
}
}  // namespace

// Replaces the generator held by noise_, so a reference obtained from noise() earlier must not be
// used past this call.
void NoiseSource::Rebuild() { noise_ = Build<pl::noise::ScalarNoise>(*this, Where()); }

const pl::noise::ScalarNoise& NoiseSource::noise() const {
  if (!noise_) throw std::logic_error(Where() + " used before it was built");
  return *noise_;
}

void NoiseSetSource::Rebuild() { noise_ = Build<pl::noise::BatchNoise>(*this, Where()); }

const pl::noise::BatchNoise& NoiseSetSource::noise() const {
  if (!noise_) throw std::logic_error(Where() + " used before it was built");
  return *noise_;
}

}  // namespace VoxelEngine
