#pragma once
// One playback channel on a device, owned by whoever plays through it (an audio source
// component, a test). It remembers its own settings, so they read back without asking the device,
// and keeps the device alive while it exists.

#include <memory>

#include "platform/audio/audio_device.h"

namespace echo {

class AudioChannel {
public:
    /// A stopped channel on device (non-null), volume 1, pitch 1, no clip, no loop.
    explicit AudioChannel(std::shared_ptr<AudioDevice> device);
    /// Stops the channel and its one-shots and frees it.
    ~AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    /// Sets the clip (null for none); a playing channel stops.
    void SetClip(AudioClipPtr clip);
    /// The clip, null when none.
    const AudioClipPtr& Clip() const { return clip_; }
    /// Volume factor; negative or NaN counts as 0.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    /// Playback rate; kept within [kMinPitch, kMaxPitch] (NaN counts as 1).
    void SetPitch(float pitch);
    float Pitch() const { return pitch_; }
    /// Whether the clip starts over when it ends.
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }

    /// Starts the clip from its beginning; a playing channel restarts.
    void Play();
    /// Stops the clip and the channel's one-shots.
    void Stop();
    /// True while the channel's own clip plays.
    bool IsPlaying() const;
    /// Plays clip once more on top of whatever plays, at Volume() * volumeScale.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    /// The device's id for this channel.
    SourceId Id() const { return id_; }
    /// The device it plays on.
    AudioDevice& Device() const { return *device_; }

    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 4.0f;

private:
    std::shared_ptr<AudioDevice> device_;
    SourceId id_;
    AudioClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
};

}  // namespace echo
