#pragma once
// One named sound of a scene's sound player, edited in the scene.

#include <memory>
#include <string>

#include "game/level/audio_clip_field.h"
#include "platform/audio/audio_channel.h"
#include "platform/core/reflect.h"
#include "platform/json/value.h"

namespace echo::game {

struct Sound {
    /// The name the sound is played by; compared exactly (case matters).
    std::string soundName;
    /// The audio data.
    AudioClipPtr soundClip;
    /// Playback volume, 0 to 1.
    float soundVolume = 1.0f;
    /// Playback pitch (rate factor).
    float soundPitch = 1.0f;
    /// The sound repeats until stopped.
    bool soundLoop = false;
    /// The channel made for this sound when the sound player is created; not set in scenes.
    std::shared_ptr<AudioChannel> soundSource;
};

ECHO_STRUCT(Sound, ECHO_FIELD(soundName), ECHO_FIELD(soundClip), ECHO_FIELD(soundVolume),
            ECHO_FIELD(soundPitch), ECHO_FIELD(soundLoop))

}  // namespace echo::game
