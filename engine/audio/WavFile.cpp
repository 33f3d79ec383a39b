#include "engine/audio/WavFile.h"

namespace pl {
namespace {

// RIFF numbers are little-endian whatever the machine.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

}  // namespace

std::string wavFileBytes(const std::vector<std::int16_t>& samples, int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  put(out, 16, 4);        // the size of the PCM format block
  put(out, 1, 2);         // PCM
  put(out, 1, 2);         // one channel
  put(out, rate, 4);      // frames per second
  put(out, rate * 2, 4);  // bytes per second
  put(out, 2, 2);         // bytes per frame
  put(out, 16, 2);        // bits per sample
  out += "data";
  put(out, dataBytes, 4);
  for (const std::int16_t s : samples) put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace pl
