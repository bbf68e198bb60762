/*
 * Chooses the sound output and holds the one shared as current. Opening a device does not make it
 * current; that takes a separate SetCurrentAudioDevice call.
 */
#include "platform/audio/audio_device.h"

#include "platform/audio/null_audio_device.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/base/log.h"

namespace echo {
namespace {

std::shared_ptr<AudioDevice>& CurrentSlot() {
    static std::shared_ptr<AudioDevice> current;
    return current;
}

}  // namespace

std::shared_ptr<AudioDevice> OpenAudioDevice(bool headless) {
    if (headless) return std::make_shared<NullAudioDevice>();
    auto opened = OpenOpenAlDevice();
    if (opened.ok()) return std::move(opened.value());
    LogWarning("audio: no sound device, continuing silent (" + opened.error().message + ")");
    return std::make_shared<NullAudioDevice>();
}

std::shared_ptr<AudioDevice> CurrentAudioDevice() {
    auto& slot = CurrentSlot();
    // Filled on demand, so after a reset to nullptr the next call creates a null device and later
    // calls share it.
    if (!slot) slot = std::make_shared<NullAudioDevice>();
    return slot;
}

void SetCurrentAudioDevice(std::shared_ptr<AudioDevice> device) {
    CurrentSlot() = std::move(device);
}

}  // namespace echo
