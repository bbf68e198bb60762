#pragma once
// The scene's sound player: named sounds, each on its own audio source on the player's object,
// played by name through the process-wide AudioManager::i. The stored switches "SoundFx" and
// "GameMusic" silence effects and music; they are read from the preferences store at every play.

#include <string>
#include <string_view>
#include <vector>

#include "game/shared/sound.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class AudioManager : public Component {
    ECHO_COMPONENT(AudioManager)

    /// The sounds of this scene, in the order searched.
    std::vector<Sound> listSounds;
    /// The sound player created last, process-wide.
    static Ref<AudioManager> i;

    /// The stored "SoundFx" text; when absent or empty, "True", stored and saved first.
    static std::string soundFx();
    /// Stores value under "SoundFx" and saves.
    static void soundFx(std::string_view value);
    /// The stored "GameMusic" text; when absent or empty, "True", stored and saved first.
    static std::string gameMusic();
    /// Stores value under "GameMusic" and saves.
    static void gameMusic(std::string_view value);

    /// Plays the first sound named name from its beginning when soundFx is exactly "True".
    void SoundFx(std::string_view name);
    /// Plays the first sound named name from its beginning when gameMusic is exactly "True".
    void GameMusic(std::string_view name);
    /// Stops the first sound named name, whatever the switches say.
    void SoundStop(std::string_view name);

    /// The first sound named exactly name, or null.
    Sound* FindSound(std::string_view name);

    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace echo::game
