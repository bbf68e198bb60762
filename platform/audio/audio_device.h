#pragma once
// The sound output behind every audio source: an OpenAL Soft device when a sound card (or
// OpenAL's own null output) can be opened, else a null device that plays silently but keeps the
// full state of every source, so tests and headless runs can ask what plays. Sources are ids
// handed out by the device; an unknown or destroyed id is ignored. All sources play flat (no 3D
// position). Main thread only.

#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"

namespace echo {

/// A playback channel of a device; 0 is no source.
using SourceId = std::uint32_t;

/// Extra voices per device for overlapping one-shots; when all are busy the oldest is cut.
inline constexpr int kOneShotVoices = 8;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    /// True for the null device (nothing is heard).
    virtual bool IsSilent() const = 0;

    /// A new stopped source with no clip, volume 1, pitch 1, no loop.
    virtual SourceId CreateSource() = 0;
    /// Stops and frees a source and its one-shots.
    virtual void DestroySource(SourceId id) = 0;
    /// Gives the source its clip (null for none); a playing source stops.
    virtual void SetClip(SourceId id, AudioClipPtr clip) = 0;
    /// Volume factor, 0 is silent, 1 the clip as recorded.
    virtual void SetVolume(SourceId id, float volume) = 0;
    /// Playback rate factor (> 0); 1 is the clip as recorded.
    virtual void SetPitch(SourceId id, float pitch) = 0;
    /// Whether the source starts over when its clip ends.
    virtual void SetLoop(SourceId id, bool loop) = 0;
    /// Starts the clip from its beginning; a playing source restarts. No clip: nothing plays.
    virtual void Play(SourceId id) = 0;
    /// Stops the source and rewinds it, and cuts its one-shots.
    virtual void Stop(SourceId id) = 0;
    /// True while the source's own clip plays (one-shots not counted).
    virtual bool IsPlaying(SourceId id) const = 0;
    /// Plays clip once on a spare voice, at the source's volume times volumeScale and its pitch,
    /// overlapping whatever else plays.
    virtual void PlayOneShot(SourceId id, AudioClipPtr clip, float volumeScale) = 0;

    /// Called once per frame with the frame time in seconds: the null device advances its
    /// sources; a real device frees finished one-shot voices and unused clip buffers.
    virtual void Update(double seconds) = 0;
};

/// The device for this run: the null device when headless; else OpenAL's default output, falling
/// back to the null device (one warning "audio: no sound device, continuing silent (<why>)") when
/// OpenAL can't open one, e.g. ALSOFT_DRIVERS names no working output.
std::shared_ptr<AudioDevice> OpenAudioDevice(bool headless);

/// The device audio sources use; a null device until SetCurrentAudioDevice.
std::shared_ptr<AudioDevice> CurrentAudioDevice();
/// Replaces the device new audio sources use (nullptr: back to a fresh null device); sources
/// made earlier keep the device they were made on.
void SetCurrentAudioDevice(std::shared_ptr<AudioDevice> device);

}  // namespace echo
