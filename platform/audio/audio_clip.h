#pragma once
// Sound data held in memory as 16-bit signed samples, interleaved by channel. Clips come from WAV
// files (PCM, 8 or 16 bits, mono or stereo, any rate) or from samples made in code; they are shared
// (std::shared_ptr<AudioClip>) between the sources that play them and never change.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace echo {

class AudioClip {
public:
    /// Reads a WAV file; an error naming the file for a missing, malformed, truncated or
    /// unsupported one. The clip's name is the file name without folder (e.g. "collect.wav").
    static Result<std::shared_ptr<AudioClip>> LoadWav(const std::string& path);
    /// Parses WAV bytes; name is what the clip is called. Never reads outside bytes.
    static Result<std::shared_ptr<AudioClip>> ParseWav(std::string_view bytes, std::string name);
    /// A clip from interleaved 16-bit samples; channels 1 or 2, sampleRate > 0 (asserted), and
    /// samples.size() a multiple of channels (a trailing partial frame is dropped).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate);

    /// The clip's name (file name or the name given).
    const std::string& Name() const { return name_; }
    /// 1 (mono) or 2 (stereo).
    int Channels() const { return channels_; }
    /// Frames per second.
    int SampleRate() const { return sampleRate_; }
    /// Number of frames (one sample per channel each).
    size_t Frames() const { return samples_.size() / static_cast<size_t>(channels_); }
    /// Length in seconds.
    double LengthSeconds() const { return static_cast<double>(Frames()) / sampleRate_; }
    /// Interleaved 16-bit samples.
    const std::vector<int16_t>& Samples() const { return samples_; }

    AudioClip(std::string name, std::vector<int16_t> samples, int channels, int sampleRate);

private:
    std::string name_;
    std::vector<int16_t> samples_;
    int channels_;
    int sampleRate_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace echo
