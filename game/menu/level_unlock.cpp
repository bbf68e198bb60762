/*
 * Tells whether a level may be started: any stored value under its key counts, since only the
 * key's presence is tested.
 */
#include "game/menu/level_unlock.h"

#include "game/shared/preference_keys.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

bool IsLevelUnlocked(std::string_view sceneName) {
    return sceneName == kFirstLevelScene || PreferencesStore::Current().HasKey(MapUnlockedKey(sceneName));
}

}  // namespace echo::game
