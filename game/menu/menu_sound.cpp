/*
 * Plays a menu sound through the shared player, or does nothing when none exists.
 */
#include "game/menu/menu_sound.h"

#include "game/shared/audio_manager.h"

namespace echo::game {

void PlayMenuEffect(std::string_view name) {
    if (AudioManager* player = AudioManager::i.Get()) player->SoundFx(name);
}

}  // namespace echo::game
