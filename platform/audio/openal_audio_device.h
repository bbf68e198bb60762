#pragma once
// The OpenAL Soft device. Its types stay inside openal_audio_device.cpp.

#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/base/result.h"

namespace echo {

/// Opens OpenAL's default output with its own context; an error saying why when it can't.
Result<std::shared_ptr<AudioDevice>> OpenOpenAlDevice();

}  // namespace echo
