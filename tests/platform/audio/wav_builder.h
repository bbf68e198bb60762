#pragma once
// Builds WAV file bytes for tests, correct by default, with knobs to break each part.

#include <cstdint>
#include <string>
#include <vector>

namespace echo::test {

struct WavLayout {
    uint16_t format = 1;  // PCM
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlignDelta = 0;             // added to the correct block size
    std::string data;                    // raw sample bytes
    std::string extraChunkBeforeFormat;  // whole chunks (id, size, body) placed first
    bool extensible = false;             // WAVE_FORMAT_EXTENSIBLE header with `format` as its sub-format
    bool omitFormat = false;
    bool omitData = false;
    bool dataBeforeFormat = false;
    int32_t dataSizeDelta = 0;  // added to the data chunk's stated size
};

inline void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    PutU32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2) out.push_back('\0');
    return out;
}

inline std::string MakeWav(const WavLayout& s) {
    std::string fmt;
    PutU16(fmt, s.extensible ? 0xFFFE : s.format);
    PutU16(fmt, s.channels);
    PutU32(fmt, s.rate);
    const uint16_t block = static_cast<uint16_t>(s.channels * (s.bits / 8) + s.blockAlignDelta);
    PutU32(fmt, s.rate * block);
    PutU16(fmt, block);
    PutU16(fmt, s.bits);
    if (s.extensible) {
        PutU16(fmt, 22);        // extension size
        PutU16(fmt, s.bits);    // valid bits
        PutU32(fmt, 0);         // channel mask
        PutU16(fmt, s.format);  // first two bytes of the sub-format GUID
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string dataChunk = "data";
    PutU32(dataChunk, static_cast<uint32_t>(static_cast<int64_t>(s.data.size()) + s.dataSizeDelta));
    dataChunk += s.data;
    if (s.data.size() % 2) dataChunk.push_back('\0');

    std::string body = "WAVE" + s.extraChunkBeforeFormat;
    if (s.dataBeforeFormat && !s.omitData) body += dataChunk;
    if (!s.omitFormat) body += Chunk("fmt ", fmt);
    if (!s.dataBeforeFormat && !s.omitData) body += dataChunk;
    std::string out = "RIFF";
    PutU32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

/// Little-endian bytes of 16-bit samples.
inline std::string Samples16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t v : samples) PutU16(out, static_cast<uint16_t>(v));
    return out;
}

}  // namespace echo::test
