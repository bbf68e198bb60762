#include "tools/soundgen/wav_writer.h"

#include "platform/base/atomic_file.h"

namespace echo::soundgen {
namespace {

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavBytes(const std::vector<int16_t>& samples, int sampleRate) {
    constexpr uint16_t kChannels = 1;
    constexpr uint16_t kBits = 16;
    constexpr uint16_t kBlock = kChannels * kBits / 8;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * kBlock);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    PutU32(out, 36 + dataBytes);
    out += "WAVE";
    out += "fmt ";
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, kChannels);
    PutU32(out, static_cast<uint32_t>(sampleRate));
    PutU32(out, static_cast<uint32_t>(sampleRate) * kBlock);
    PutU16(out, kBlock);
    PutU16(out, kBits);
    out += "data";
    PutU32(out, dataBytes);
    for (int16_t v : samples) PutU16(out, static_cast<uint16_t>(v));
    // 16-bit mono data is always an even number of bytes, so no pad byte is needed.
    return out;
}

std::string WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    // Written beside the target and renamed, so a reader never sees half a file.
    if (Result<void> written = WriteFileAtomically(path, WavBytes(samples, sampleRate)); !written.ok())
        return "cannot write " + path + ": " + written.error().message;
    return "";
}

}  // namespace echo::soundgen
