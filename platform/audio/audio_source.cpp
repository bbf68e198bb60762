/*
 * Connects a scene component's public fields to a lazily made AudioChannel. Fields may be changed
 * directly, so Play and PlayOneShot push them all to the channel first, while the setters update a
 * field and the channel together.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_clip_library.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/reflect.h"

namespace echo {

ECHO_REFLECT(AudioSource, ECHO_FIELD(clip), ECHO_FIELD(volume), ECHO_FIELD(pitch), ECHO_FIELD(loop),
             ECHO_FIELD(playOnActivate), ECHO_METHOD(Play), ECHO_METHOD(Stop))

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() = default;

AudioChannel& AudioSource::Channel() {
    // The device is picked here once; replacing the current device later does not move this
    // source.
    if (!channel_) channel_ = std::make_unique<AudioChannel>(CurrentAudioDevice());
    return *channel_;
}

void AudioSource::Apply() {
    AudioChannel& channel = Channel();
    // Setting a clip stops a playing channel, so an unchanged clip is skipped; otherwise
    // PlayOneShot, which also runs Apply, would cut the sound it should overlap.
    if (channel.Clip() != clip) channel.SetClip(clip);
    channel.SetVolume(volume);
    channel.SetPitch(pitch);
    channel.SetLoop(loop);
}

void AudioSource::SetClip(AudioClipPtr newClip) {
    clip = std::move(newClip);
    Channel().SetClip(clip);
}

void AudioSource::SetVolume(float newVolume) {
    volume = newVolume;
    Channel().SetVolume(volume);
}

void AudioSource::SetPitch(float newPitch) {
    pitch = newPitch;
    Channel().SetPitch(pitch);
}

void AudioSource::SetLoop(bool newLoop) {
    loop = newLoop;
    Channel().SetLoop(loop);
}

void AudioSource::Play() {
    Apply();
    // Apply has made the channel by now, so the pointer is not null.
    channel_->Play();
}

void AudioSource::Stop() {
    // Without a channel nothing has played, and stopping does not create one.
    if (channel_) channel_->Stop();
}

bool AudioSource::IsPlaying() const {
    return channel_ && channel_->IsPlaying();
}

void AudioSource::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
    Apply();
    channel_->PlayOneShot(std::move(oneShot), volumeScale);
}

void AudioSource::OnActivate() {
    if (playOnActivate && Enabled()) Play();
}

void AudioSource::OnDeactivate() {
    Stop();
}

void RegisterSoundClipLoader(AssetResolver& resolver) {
    resolver.SetLoader<AudioClip>("sound clip", [](std::string_view name) -> Result<AudioClipPtr> {
        return AudioClipLibrary::Current().Get(name);
    });
}

}  // namespace echo
