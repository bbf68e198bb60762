#pragma once
// The silent device: no sound is made, but each source keeps its state and its play position
// advances with the frame time it is given, so tests can assert what plays and when it ends.

#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_device.h"

namespace echo {

class NullAudioDevice : public AudioDevice {
public:
    /// What one source holds, for tests.
    struct SourceState {
        AudioClipPtr clip;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool playing = false;
        /// Seconds into the clip.
        double position = 0.0;
        /// Times Play started the clip (restarts included).
        int plays = 0;
    };
    /// One playing one-shot voice, for tests.
    struct OneShot {
        SourceId source = 0;
        AudioClipPtr clip;
        float volume = 1.0f;
        float pitch = 1.0f;
        double position = 0.0;
    };

    bool IsSilent() const override { return true; }
    SourceId CreateSource() override;
    void DestroySource(SourceId id) override;
    void SetClip(SourceId id, AudioClipPtr clip) override;
    void SetVolume(SourceId id, float volume) override;
    void SetPitch(SourceId id, float pitch) override;
    void SetLoop(SourceId id, bool loop) override;
    void Play(SourceId id) override;
    void Stop(SourceId id) override;
    bool IsPlaying(SourceId id) const override;
    void PlayOneShot(SourceId id, AudioClipPtr clip, float volumeScale) override;
    /// Advances every playing source and one-shot by seconds times its pitch; a clip that
    /// reaches its end stops, or wraps around when looping.
    void Update(double seconds) override;

    /// The state of a source; null for an unknown id.
    const SourceState* State(SourceId id) const;
    /// Number of live sources.
    size_t SourceCount() const { return sources_.size(); }
    /// The one-shots still playing, oldest first.
    const std::deque<OneShot>& OneShots() const { return oneShots_; }
    /// One-shots started since the device was made (cut ones included).
    int OneShotsStarted() const { return oneShotsStarted_; }

private:
    std::unordered_map<SourceId, SourceState> sources_;
    std::deque<OneShot> oneShots_;
    SourceId nextId_ = 1;
    int oneShotsStarted_ = 0;
};

}  // namespace echo
