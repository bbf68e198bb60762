/*
 * Turns WAV bytes into interleaved 16-bit samples. LoadWav reads a whole file into memory and
 * hands it to ParseWav, which walks the chunks, notes the format, finds the sample data, checks
 * that the two agree and only then converts. Failures come back as error results, and LoadWav puts
 * the path in front of the parser's messages.
 */
#include "platform/audio/audio_clip.h"

#include <cassert>
#include <fstream>
#include <sstream>

namespace echo {
namespace {

// WAV files larger than this are refused rather than read into memory.
constexpr size_t kMaxWavBytes = 256u * 1024u * 1024u;

uint16_t ReadU16(const unsigned char* p) {
    // Builds the value low byte first, whatever the host's byte order: bytes 34 12 (hex) give
    // 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    assert(channels_ == 1 || channels_ == 2);
    assert(sampleRate_ > 0);
    // Cuts a trailing partial frame, so 5 stereo samples become 4 and Frames() times channels
    // equals the sample count.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
}

Result<std::shared_ptr<AudioClip>> AudioClip::LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"audio: cannot open " + path};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which must be caught before the cast to an unsigned size.
    if (size < 0) return Error{"audio: cannot read " + path};
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size) > kMaxWavBytes) return Error{"audio: " + path + " is too large"};
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return Error{"audio: cannot read " + path};
    const auto slash = path.find_last_of('/');
    auto clip = ParseWav(bytes, slash == std::string::npos ? path : path.substr(slash + 1));
    if (!clip.ok()) return Error{"audio: " + path + ": " + clip.error().message};
    return clip;
}

Result<std::shared_ptr<AudioClip>> AudioClip::ParseWav(std::string_view bytes, std::string name) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // The header takes 12 bytes: "RIFF", a 4-byte size and "WAVE". The first chunk starts right
    // after it.
    if (size < 12) return Error{"too short for a WAV file"};
    if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return Error{"not a RIFF/WAVE file"};

    // The RIFF size may overstate the file (a truncated copy); chunks are checked against the
    // bytes really present, and a chunk that runs past them is an error.
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    size_t pos = 12;
    // A chunk header needs 8 bytes (id and size); a shorter leftover at the end stops the walk
    // without an error.
    while (pos + 8 <= size) {
        const std::string_view id = bytes.substr(pos, 4);
        const uint32_t chunkSize = ReadU32(data + pos + 4);
        const size_t body = pos + 8;
        // Compared by subtraction because body + chunkSize could wrap where size_t has 32 bits;
        // the loop condition ensures body is not above size.
        if (chunkSize > size - body) {
            return Error{"chunk \"" + std::string(id) + "\" runs past the end of the file (truncated)"};
        }
        if (id == "fmt ") {
            if (chunkSize < 16) return Error{"format chunk is too short"};
            format = ReadU16(data + body);
            channels = ReadU16(data + body + 2);
            rate = ReadU32(data + body + 4);
            blockAlign = ReadU16(data + body + 12);
            bits = ReadU16(data + body + 14);
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xFFFE) {
                // The sub-format starts at byte 24 of the chunk body, and its first two bytes hold
                // the format code.
                if (chunkSize < 40) return Error{"extensible format chunk is too short"};
                format = ReadU16(data + body + 24);
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return Error{"data chunk comes before the format chunk"};
            pcm = data + body;
            pcmBytes = chunkSize;
            // The first data chunk ends the walk, so whatever follows it is not examined.
            break;
        }
        // Chunks are padded to an even length.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat) return Error{"no format chunk"};
    // An empty data chunk still sets pcm, so it passes and yields a clip with no frames.
    if (!pcm) return Error{"no data chunk"};
    if (format != 1) return Error{"unsupported encoding " + std::to_string(format) + " (only PCM)"};
    if (channels != 1 && channels != 2) {
        return Error{"unsupported channel count " + std::to_string(channels) + " (mono or stereo)"};
    }
    if (bits != 8 && bits != 16) return Error{"unsupported sample size " + std::to_string(bits) + " bits"};
    // The upper limit also keeps the later cast of rate to int in range.
    if (rate == 0 || rate > 384000) return Error{"bad sample rate " + std::to_string(rate)};
    // 16-bit stereo gives 2 * 2 = 4 bytes per frame; the block size in the file must match.
    const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8u);
    if (blockAlign != frameBytes) return Error{"block size " + std::to_string(blockAlign) + " does not fit the format"};
    if (pcmBytes % frameBytes != 0) return Error{"data ends in the middle of a frame (truncated)"};

    std::vector<int16_t> samples(pcmBytes / (bits / 8u));
    // Centring on 0 and scaling by 256 maps 0 to -32768, 128 to 0 and 255 to 32512.
    if (bits == 8) {
        // 8-bit WAV samples are unsigned with 128 as silence.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((pcm[i] - 128) * 256);
    } else {
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(ReadU16(pcm + 2 * i));
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, static_cast<int>(rate));
}

}  // namespace echo
