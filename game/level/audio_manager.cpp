/*
 * Gives every entry of listSounds its own channel on creation, then starts and stops entries by
 * name through FindSound. The two on/off settings are stored texts read afresh at each play
 * request, so a change counts from the next request and leaves a sound already playing alone.
 */
#include "game/level/audio_manager.h"

#include "game/menu/preference_keys.h"
#include "platform/audio/audio_device.h"

namespace echo::game {

ECHO_REFLECT(AudioManager, ECHO_FIELD(listSounds), ECHO_METHOD(SoundFx), ECHO_METHOD(GameMusic),
             ECHO_METHOD(SoundStop))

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
    std::shared_ptr<AudioDevice> device = CurrentAudioDevice();
    for (Sound& sound : listSounds) {
        sound.soundSource = std::make_shared<AudioChannel>(device);
        sound.soundSource->SetClip(sound.soundClip);
        sound.soundSource->SetVolume(sound.soundVolume);
        sound.soundSource->SetPitch(sound.soundPitch);
        sound.soundSource->SetLoop(sound.soundLoop);
    }
}

void AudioManager::OnDestroy() {
    // The channels stop with their scene.
    for (Sound& sound : listSounds)
        sound.soundSource.reset();
}

// The first match wins, so a second entry with the same soundName is not reached. The pointer
// leads into listSounds and holds only until that list reallocates.
Sound* AudioManager::FindSound(std::string_view name) {
    for (Sound& sound : listSounds) {
        if (sound.soundName == name)
            return &sound;
    }
    return nullptr;
}

void AudioManager::SoundFx(std::string_view name) {
    // Only the exact text "True" passes; "true" or "1" counts as off.
    if (soundFx() != "True")
        return;
    // OnDestroy resets soundSource, so a late call finds no channel and does nothing.
    if (Sound* sound = FindSound(name); sound && sound->soundSource)
        sound->soundSource->Play();
}

void AudioManager::GameMusic(std::string_view name) {
    if (gameMusic() != "True")
        return;
    if (Sound* sound = FindSound(name); sound && sound->soundSource)
        sound->soundSource->Play();
}

// Checks no setting, so music can still be stopped after it was switched off.
void AudioManager::SoundStop(std::string_view name) {
    if (Sound* sound = FindSound(name); sound && sound->soundSource)
        sound->soundSource->Stop();
}

}  // namespace echo::game
