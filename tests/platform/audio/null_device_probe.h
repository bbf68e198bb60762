#pragma once
// Test helpers for sounds on the null device: silent clips of a given length and the device's
// view of a channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/audio/audio_channel.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/null_audio_device.h"

namespace echo::test {

/// A silent mono clip of `seconds` at 100 frames per second.
inline AudioClipPtr SilentClip(const char* name, double seconds) {
    return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * 100), 0), 1, 100);
}

/// What device knows of channel (a test failure when it knows nothing; then a stopped state).
inline const NullAudioDevice::SourceState& StateOf(const NullAudioDevice& device, const AudioChannel& channel) {
    static const NullAudioDevice::SourceState unknown;
    const NullAudioDevice::SourceState* state = device.State(channel.Id());
    EXPECT_NE(state, nullptr) << "the device has no source " << channel.Id();
    return state ? *state : unknown;
}

}  // namespace echo::test
