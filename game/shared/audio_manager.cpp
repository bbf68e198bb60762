/*
 * Gives each listed sound its own audio source when the component is created, then plays or stops
 * sounds by name through those sources. A sound without a source, or a name not in the list, is
 * passed over silently. The switches are stored texts checked only when a play is asked for, so
 * turning one off does not stop a sound already playing.
 */
#include "game/shared/audio_manager.h"

#include "game/shared/preference_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(AudioManager, ECHO_FIELD(listSounds), ECHO_METHOD(SoundFx), ECHO_METHOD(GameMusic), ECHO_METHOD(SoundStop))

Ref<AudioManager> AudioManager::i;

std::string AudioManager::soundFx() {
    return ReadTextOrStoreDefault(kSoundFxKey, "True");
}

void AudioManager::soundFx(std::string_view value) {
    StoreTextAndSave(kSoundFxKey, value);
}

std::string AudioManager::gameMusic() {
    return ReadTextOrStoreDefault(kGameMusicKey, "True");
}

void AudioManager::gameMusic(std::string_view value) {
    StoreTextAndSave(kGameMusicKey, value);
}

void AudioManager::OnCreate() {
    // The newest scene's player takes over, without looking at the previous one.
    i = Ref<AudioManager>(this);
    // Taken by reference, so the source is remembered in the list itself, where the play and stop
    // methods look for it.
    for (Sound& sound : listSounds) {
        AudioSource* source = GetObject().AddComponent<AudioSource>();
        source->SetClip(sound.soundClip);
        source->SetVolume(sound.soundVolume);
        source->SetPitch(sound.soundPitch);
        source->SetLoop(sound.soundLoop);
        sound.soundSource = Ref<AudioSource>(source);
    }
}

void AudioManager::OnDestroy() {
    // With the scene the sources go anyway; a player removed on its own takes its sources along.
    for (Sound& sound : listSounds) {
        if (AudioSource* source = sound.soundSource.Get()) {
            source->Stop();
            GetWorld().Destroy(source);
        }
        sound.soundSource.Reset();
    }
}

Sound* AudioManager::FindSound(std::string_view name) {
    for (Sound& sound : listSounds) {
        // The match is exact and case-sensitive; of two sounds with the same name, the later one
        // is never reached.
        if (sound.soundName == name) return &sound;
    }
    return nullptr;
}

void AudioManager::SoundFx(std::string_view name) {
    // Any text but exactly "True" counts as off, "true" and "1" included.
    if (soundFx() != "True") return;
    if (Sound* sound = FindSound(name); sound && sound->soundSource) sound->soundSource->Play();
}

void AudioManager::GameMusic(std::string_view name) {
    // Nothing marks a sound as music: the method the caller picks decides which switch applies.
    if (gameMusic() != "True") return;
    if (Sound* sound = FindSound(name); sound && sound->soundSource) sound->soundSource->Play();
}

void AudioManager::SoundStop(std::string_view name) {
    // No switch is checked, so music can still be stopped after its switch was turned off.
    if (Sound* sound = FindSound(name); sound && sound->soundSource) sound->soundSource->Stop();
}

}  // namespace echo::game
