#pragma once
// The audio source component: plays one clip on its own channel (volume, pitch, loop), restarts
// it when played again, and plays overlapping one-shots. It plays on the current audio device
// (CurrentAudioDevice) as it is when the source first makes a sound. Its sound stops when its
// object is deactivated or destroyed, so a scene's sounds end with the scene.
//
// Scene file fields: "clip" (a clip name resolved through the asset loaders, see
// RegisterSoundClipLoader), "volume", "pitch", "loop", "playOnActivate".

#include <memory>

#include "platform/audio/audio_channel.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/type_info.h"

namespace echo {

class AssetResolver;

class AudioSource : public Component {
    ECHO_COMPONENT(AudioSource)

    /// The clip Play starts; null plays nothing.
    AudioClipPtr clip;
    /// Volume factor, 0 silent, 1 as recorded.
    float volume = 1.0f;
    /// Playback rate factor; 1 as recorded.
    float pitch = 1.0f;
    /// The clip starts over when it ends, until stopped.
    bool loop = false;
    /// Play starts each time the object becomes active.
    bool playOnActivate = false;

    AudioSource();
    ~AudioSource() override;

    /// Sets the clip; a playing source stops.
    void SetClip(AudioClipPtr newClip);
    /// Sets the volume, also of the clip playing now.
    void SetVolume(float newVolume);
    /// Sets the pitch, also of the clip playing now.
    void SetPitch(float newPitch);
    /// Sets looping, also of the clip playing now.
    void SetLoop(bool newLoop);

    /// Starts clip from its beginning with the current fields; a playing source restarts.
    void Play();
    /// Stops the clip and the source's one-shots.
    void Stop();
    /// True while the source's own clip plays.
    bool IsPlaying() const;
    /// Plays oneShot on top of whatever plays, at volume * volumeScale and the source's pitch.
    void PlayOneShot(AudioClipPtr oneShot, float volumeScale = 1.0f);

    /// The channel, made on first use (for tests and device inspection).
    AudioChannel& Channel();

    void OnActivate() override;
    void OnDeactivate() override;

private:
    // Pushes the fields to the channel (scene files and code may have changed them directly).
    void Apply();

    std::unique_ptr<AudioChannel> channel_;
};

/// Registers the clip loader ("sound clip", names resolved through AudioClipLibrary::Current())
/// in resolver; call once at start-up before loading scenes that name clips.
void RegisterSoundClipLoader(AssetResolver& resolver);

}  // namespace echo
