#pragma once
// One named sound of a scene's sound player, edited in the scene.

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/ref.h"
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
    /// The audio source added to the sound player's object for this sound when the player is
    /// created; not set in scenes.
    Ref<AudioSource> soundSource;
};

ECHO_STRUCT(Sound, ECHO_FIELD(soundName), ECHO_FIELD(soundClip), ECHO_FIELD(soundVolume), ECHO_FIELD(soundPitch),
            ECHO_FIELD(soundLoop))

}  // namespace echo::game
