/*
 * Builds the six terrain generators from a JSON file and wires each to its noise sources.
 * LoadTerrainPreset creates the generators, looks up each one's entry by name, has Sources turn
 * its array into components through ParseSettings, and then configures it. The returned preset
 * owns both generators and sources, while the generators only refer to the sources, so it must
 * stay alive as long as they are used. Malformed noise settings end the load with an exception
 * that carries the path to the field.
 */
#include "TerrainPreset.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "voxel/TerrainGeneratorSIMD_Caves.h"
#include "voxel/TerrainGeneratorSIMD_Desert.h"
#include "voxel/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/TerrainGenerator_AlienPlanet.h"
#include "voxel/TerrainGenerator_CrackedSurface.h"
#include "voxel/TerrainGenerator_GrassLand.h"

namespace VoxelEngine::bench {

namespace {

using nlohmann::json;

// Starts from the default settings and overwrites just the fields present, so an empty object
// yields the defaults. The where prefix builds messages such as "noiseSources[0].octaves: expected
// an integer".
pl::noise::NoiseSettings ParseSettings(const json& j, const std::string& where) {
  pl::noise::NoiseSettings s;
  // Always throws, so the code after a failed check can convert the value without testing it
  // again.
  auto fail = [&](const std::string& field, const std::string& what) {
    throw std::runtime_error(where + "." + field + ": " + what);
  };
  for (const auto& [key, value] : j.items()) {
    if (key == "noiseType") {
      if (!value.is_string() || !pl::noise::ParseNoiseType(value.get<std::string>(), s.noiseType))
        fail(key, "expected \"Gradient\" or \"Value\"");
    } else if (key == "fractalType") {
      if (!value.is_string() ||
          !pl::noise::ParseFractalType(value.get<std::string>(), s.fractalType))
        fail(key, "expected \"FBm\", \"Billow\" or \"Ridged\"");
    } else if (key == "seed" || key == "octaves") {
      // A number written as 4.0 is rejected, since the JSON library stores it as floating point.
      // The conditional below selects which member is assigned.
      if (!value.is_number_integer()) fail(key, "expected an integer");
      (key == "seed" ? s.seed : s.octaves) = value.get<std::int32_t>();
    } else if (key == "frequency" || key == "lacunarity" || key == "gain" ||
               key == "perturbAmp" || key == "perturbFrequency") {
      // Integers pass here too, so 2 and 2.0 are both accepted.
      if (!value.is_number()) fail(key, "expected a number");
      const float f = value.get<float>();
      if (key == "frequency") s.frequency = f;
      if (key == "lacunarity") s.lacunarity = f;
      if (key == "gain") s.gain = f;
      if (key == "perturbAmp") s.perturbAmp = f;
      if (key == "perturbFrequency") s.perturbFrequency = f;
    } else {
      fail(key, "unknown field");
    }
  }
  // Validation waits until all keys are read, so key order doesn't matter and defaulted fields are
  // checked as well.
  const std::string err = pl::noise::ValidateNoiseSettings(s);
  if (!err.empty()) throw std::runtime_error(where + "." + err);
  return s;
}

// Source selects the component type, and field the array to read. An empty array is accepted and
// gives no sources.
template <class Source>
std::vector<pl::Ref<Source>> Sources(const json& gen, const char* field, const std::string& where,
                                     TerrainPreset& preset) {
  std::vector<pl::Ref<Source>> out;
  // The contains test must come first: indexing a const JSON object with an absent key is
  // undefined.
  if (!gen.contains(field) || !gen[field].is_array())
    throw std::runtime_error(where + "." + field + ": expected an array of noise settings");
  for (std::size_t i = 0; i < gen[field].size(); ++i) {
    auto source = std::make_unique<Source>();
    source->SetSettings(
        ParseSettings(gen[field][i], where + "." + field + "[" + std::to_string(i) + "]"));
    // The reference is taken before the move, which leaves source null. The component itself stays
    // at the same address when the owning vector grows.
    out.push_back(source.get());
    preset.noiseSources.push_back(std::move(source));
  }
  return out;
}

}  // namespace

// Compares names by content and returns null when none matches. The preset keeps ownership of the
// result.
TerrainGeneratorBase* TerrainPreset::Find(const std::string& name) const {
  for (const auto& g : generators)
    if (name == g->Name()) return g.get();
  return nullptr;
}

TerrainPreset LoadTerrainPreset(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  const json& gens = doc.at("generators");
  TerrainPreset preset;
  preset.generators.push_back(std::make_unique<TerrainGenerator_GrassLand>());
  preset.generators.push_back(std::make_unique<TerrainGenerator_AlienPlanet>());
  preset.generators.push_back(std::make_unique<TerrainGenerator_CrackedSurface>());
  preset.generators.push_back(std::make_unique<TerrainGeneratorSIMD_Desert>());
  preset.generators.push_back(std::make_unique<TerrainGeneratorSIMD_FloatingIslands>());
  preset.generators.push_back(std::make_unique<TerrainGeneratorSIMD_Caves>());
  for (auto& g : preset.generators) {
    const std::string where = path + ": generators." + g->Name();
    if (!gens.contains(g->Name())) throw std::runtime_error(where + ": missing");
    const json& j = gens[g->Name()];
    // The base class decides which array is required: "noiseSources" here, "noiseSetSources" in
    // the other branch.
    if (auto* s = dynamic_cast<TerrainGenerator*>(g.get())) {
      s->noiseSources = Sources<NoiseSource>(j, "noiseSources", where, preset);
    } else if (auto* b = dynamic_cast<TerrainGeneratorSIMD*>(g.get())) {
      b->noiseSetSources = Sources<NoiseSetSource>(j, "noiseSetSources", where, preset);
    }
    // Runs after the sources are assigned, so the generator is configured with them in place.
    g->Configure();
  }
  return preset;
}

}  // namespace VoxelEngine::bench
