/*
 * Simulates playback by keeping a play position for each source and each one-shot. Callers create
 * a source, give it a clip and start it; Update then moves the positions by the time it is given
 * and ends or wraps whatever reaches the end of its clip. Calls with an unknown id do nothing, and
 * a one-shot belongs to the source that started it, so stopping that source cuts it as well.
 */
#include "platform/audio/null_audio_device.h"

#include <cmath>

namespace echo {

SourceId NullAudioDevice::CreateSource() {
    const SourceId id = nextId_++;
    sources_.emplace(id, SourceState{});
    return id;
}

void NullAudioDevice::DestroySource(SourceId id) {
    // Stop has to run while the entry still exists: it returns early for an unknown id, which
    // would leave the source's one-shots playing.
    Stop(id);
    sources_.erase(id);
}

void NullAudioDevice::SetClip(SourceId id, AudioClipPtr clip) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    it->second.clip = std::move(clip);
    it->second.playing = false;
    it->second.position = 0.0;
}

void NullAudioDevice::SetVolume(SourceId id, float volume) {
    if (auto it = sources_.find(id); it != sources_.end()) it->second.volume = volume;
}

void NullAudioDevice::SetPitch(SourceId id, float pitch) {
    if (auto it = sources_.find(id); it != sources_.end()) it->second.pitch = pitch;
}

void NullAudioDevice::SetLoop(SourceId id, bool loop) {
    if (auto it = sources_.find(id); it != sources_.end()) it->second.loop = loop;
}

void NullAudioDevice::Play(SourceId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    SourceState& s = it->second;
    s.position = 0.0;
    if (!s.clip) {
        s.playing = false;
        return;
    }
    s.playing = true;
    ++s.plays;
}

void NullAudioDevice::Stop(SourceId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    it->second.playing = false;
    it->second.position = 0.0;
    std::erase_if(oneShots_, [id](const OneShot& shot) { return shot.source == id; });
}

bool NullAudioDevice::IsPlaying(SourceId id) const {
    auto it = sources_.find(id);
    return it != sources_.end() && it->second.playing;
}

void NullAudioDevice::PlayOneShot(SourceId id, AudioClipPtr clip, float volumeScale) {
    auto it = sources_.find(id);
    if (it == sources_.end() || !clip) return;
    if (oneShots_.size() >= static_cast<size_t>(kOneShotVoices)) oneShots_.pop_front();
    // Volume and pitch are fixed when the shot starts, so later SetVolume or SetPitch calls leave
    // it unchanged.
    oneShots_.push_back(OneShot{id, std::move(clip), it->second.volume * volumeScale, it->second.pitch, 0.0});
    ++oneShotsStarted_;
}

void NullAudioDevice::Update(double seconds) {
    for (auto& [id, s] : sources_) {
        if (!s.playing) continue;
        // The clip is non-null here: Play starts only sources that have one, and SetClip clears
        // playing.
        const double length = s.clip->LengthSeconds();
        s.position += seconds * s.pitch;
        if (s.position < length) continue;
        // A 2.0 s clip at 1.9 that advances by 0.3 reaches 2.2 and wraps to 0.2. A zero length
        // must not reach fmod, which would give NaN, so such a clip stops even when looping.
        if (s.loop && length > 0.0) {
            s.position = std::fmod(s.position, length);
        } else {
            s.playing = false;
            s.position = 0.0;
        }
    }
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        it->position += seconds * it->pitch;
        if (it->position >= it->clip->LengthSeconds()) {
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
}

const NullAudioDevice::SourceState* NullAudioDevice::State(SourceId id) const {
    auto it = sources_.find(id);
    return it == sources_.end() ? nullptr : &it->second;
}

}  // namespace echo
