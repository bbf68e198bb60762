#pragma once
// Writes 16-bit PCM WAV files: a RIFF header, one "fmt " chunk and one "data" chunk.

#include <cstdint>
#include <string>
#include <vector>

namespace echo::soundgen {

/// The bytes of a 16-bit PCM WAV file of mono samples at sampleRate (> 0).
std::string WavBytes(const std::vector<int16_t>& samples, int sampleRate);

/// Writes WavBytes to path (replacing it); "" on success, else a message naming the file.
std::string WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);

}  // namespace echo::soundgen
