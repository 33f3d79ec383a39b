#pragma once
// The bytes of a WAV file (RIFF, PCM, one channel, 16-bit little-endian samples): what a headless
// run's music is written as, for people to listen to and tests to read.
#include <cstdint>
#include <string>
#include <vector>

namespace pl {

std::string wavFileBytes(const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace pl
