#pragma once
// Advances an audio device once per frame from the world's frame loop: the null device moves its
// play positions on, a real device frees finished one-shot voices.

#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/core/world.h"

namespace echo {

class AudioFrameService final : public FrameService {
public:
    /// Ticks device (non-null, shared) with each frame's time once added to a world.
    explicit AudioFrameService(std::shared_ptr<AudioDevice> device);

    /// Calls the device's Update with the frame time.
    void Tick(World& world, double frameSeconds) override;

    /// The device it advances.
    AudioDevice& Device() const { return *device_; }

private:
    std::shared_ptr<AudioDevice> device_;
};

}  // namespace echo
