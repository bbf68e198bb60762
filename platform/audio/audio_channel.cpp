/*
 * Ties one device source to the lifetime of an object: the constructor obtains the id, the calls
 * below pass it on, and the destructor gives it back. Volume and pitch are corrected before they
 * are stored, and the stored value goes to the device, so getters report what was sent.
 */
#include "platform/audio/audio_channel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace echo {

AudioChannel::AudioChannel(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
    assert(device_);
    id_ = device_->CreateSource();
}

AudioChannel::~AudioChannel() {
    device_->DestroySource(id_);
}

void AudioChannel::SetClip(AudioClipPtr clip) {
    clip_ = clip;
    device_->SetClip(id_, std::move(clip));
}

void AudioChannel::SetVolume(float volume) {
    // NaN needs its own test, because comparing it with 0 is false.
    volume_ = (std::isnan(volume) || volume < 0.0f) ? 0.0f : volume;
    device_->SetVolume(id_, volume_);
}

void AudioChannel::SetPitch(float pitch) {
    // std::clamp would hand NaN through unchanged; 0 becomes 0.01 and 10 becomes 4.
    pitch_ = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
    device_->SetPitch(id_, pitch_);
}

void AudioChannel::SetLoop(bool loop) {
    loop_ = loop;
    device_->SetLoop(id_, loop);
}

void AudioChannel::Play() {
    device_->Play(id_);
}

void AudioChannel::Stop() {
    device_->Stop(id_);
}

bool AudioChannel::IsPlaying() const {
    return device_->IsPlaying(id_);
}

void AudioChannel::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (std::isnan(volumeScale) || volumeScale < 0.0f) volumeScale = 0.0f;
    device_->PlayOneShot(id_, std::move(clip), volumeScale);
}

}  // namespace echo
