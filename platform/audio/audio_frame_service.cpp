/*
 * Forwards each frame's time from the world to the audio device it shares; the world itself is
 * unused.
 */
#include "platform/audio/audio_frame_service.h"

#include <cassert>
#include <utility>

namespace echo {

AudioFrameService::AudioFrameService(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
    assert(device_);
}

void AudioFrameService::Tick(World&, double frameSeconds) {
    device_->Update(frameSeconds);
}

}  // namespace echo
