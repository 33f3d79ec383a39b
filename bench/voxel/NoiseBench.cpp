// BM_Noise/<impl>/<octaves>/<lattice>: one lattice of lattice^3 samples per iteration, spaced as
// the generators ask for it (4 voxels for 9^3, 2 for 17^3), with the scalar and batch noise of
// this project beside stb_perlin and libnoise. items_per_second is samples per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#define STB_PERLIN_IMPLEMENTATION
#include "stb_perlin.h"

#ifdef POLYLOOP_HAVE_LIBNOISE
#include <libnoise/noise.h>
#endif

#include "noise/BatchNoise.h"
#include "noise/ScalarNoise.h"

namespace {

// Shared by every implementation, so they sample the same stretch of noise: a 32-voxel chunk spans
// 0.32 of a noise unit in the first octave.
constexpr float kFrequency = 0.01f;

pl::noise::NoiseSettings Settings(int octaves) {
  pl::noise::NoiseSettings s;
  s.frequency = kFrequency;
  s.octaves = octaves;
  return s;
}

// Both lattices cover the same 32 voxels per side, 8 intervals of 4 or 16 of 2. A size other than
// 9 gets a spacing of 2.
float Spacing(int lattice) { return lattice == 9 ? 4.0f : 2.0f; }

// The result vector is created inside the timed loop, whereas Scalar refills one buffer allocated
// beforehand.
void Batch(benchmark::State& state, int octaves, int lattice) {
  const pl::noise::BatchNoise noise(Settings(octaves));
  // One less than the lattice size, because it counts intervals: 8 * 4 and 16 * 2 are both 32
  // voxels, the advance Scalar makes per iteration.
  const int step = lattice == 9 ? 8 : 16;
  int chunk = 0;
  for (auto _ : state) {
    std::vector<float> set = noise.GetNoiseSet(chunk * step, 0, 0, lattice, lattice, lattice, Spacing(lattice));
    benchmark::DoNotOptimize(set.data());
    // Wraps from 63 to 0, so the start never passes 63 * 16 = 1008. The mask works only for a
    // power of two.
    chunk = (chunk + 1) & 63;
  }
  state.SetItemsProcessed(state.iterations() * lattice * lattice * lattice);
  state.SetLabel(pl::noise::BatchNoise::SIMDLevelName(pl::noise::BatchNoise::SIMDLevel()));
}

// The sampler is a template parameter, so its call can be inlined. It receives voxel coordinates
// and must apply the frequency itself.
template <class Sample>
void Scalar(benchmark::State& state, int lattice, Sample&& sample) {
  const float spacing = Spacing(lattice);
  std::vector<float> out(static_cast<std::size_t>(lattice * lattice * lattice));
  float offset = 0.0f;
  for (auto _ : state) {
    std::size_t p = 0;
    for (int i = 0; i < lattice; ++i)
      for (int j = 0; j < lattice; ++j)
        for (int k = 0; k < lattice; ++k)
          out[p++] = sample(offset + static_cast<float>(i) * spacing, static_cast<float>(j) * spacing,
                            static_cast<float>(k) * spacing);
    // Exposing the buffer keeps the compiler from discarding the samples as unused.
    benchmark::DoNotOptimize(out.data());
    offset += 32.0f;
  }
  state.SetItemsProcessed(state.iterations() * lattice * lattice * lattice);
}

// Built with append: GCC 12 warns falsely (-Wrestrict) on literal + string here.
std::string Name(const char* impl, int octaves, int lattice) {
  std::string n = "BM_Noise/";
  n.append(impl).append("/").append(std::to_string(octaves)).append("/");
  n.append(std::to_string(lattice));
  return n;
}

void Register() {
  for (int octaves : {1, 4}) {
    for (int lattice : {9, 17}) {
      // The lambdas run after this function has returned, so they must capture octaves and lattice
      // by value.
      benchmark::RegisterBenchmark(Name("batch", octaves, lattice).c_str(),
                                   [=](benchmark::State& s) { Batch(s, octaves, lattice); });
      benchmark::RegisterBenchmark(Name("scalar", octaves, lattice).c_str(), [=](benchmark::State& s) {
        const pl::noise::ScalarNoise noise(Settings(octaves));
        Scalar(s, lattice, [&](float x, float y, float z) { return noise.GetNoise(x, y, z); });
      });
      benchmark::RegisterBenchmark(Name("stb", octaves, lattice).c_str(), [=](benchmark::State& s) {
        Scalar(s, lattice, [&](float x, float y, float z) {
          // stb_perlin has no frequency setting, so the coordinates are scaled here. One octave
          // skips the fractal loop; the zero wrap arguments mean no wrapping.
          x *= kFrequency;
          y *= kFrequency;
          z *= kFrequency;
          return octaves == 1 ? stb_perlin_noise3(x, y, z, 0, 0, 0)
                              : stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, octaves);
        });
      });
#ifdef POLYLOOP_HAVE_LIBNOISE
      benchmark::RegisterBenchmark(Name("libnoise", octaves, lattice).c_str(), [=](benchmark::State& s) {
        noise::module::Perlin perlin;
        perlin.SetOctaveCount(octaves);
        perlin.SetFrequency(kFrequency);
        perlin.SetNoiseQuality(noise::QUALITY_BEST);  // quintic fade, as ours
        Scalar(s, lattice, [&](float x, float y, float z) { return static_cast<float>(perlin.GetValue(x, y, z)); });
      });
#endif
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks must be registered before they are run. Initialize then removes the flags it knows,
  // so what remains is reported as unrecognized.
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
