#include "game/menu/level_unlock.h"

#include "game/menu/preference_keys.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

std::string MapKey(std::string_view sceneName) {
    return std::string(kMapKeyPrefix) + std::string(sceneName);
}

std::string StarKey(std::string_view sceneName) {
    return std::string(kStarKeyPrefix) + std::string(sceneName);
}

bool IsLevelUnlocked(std::string_view sceneName) {
    return sceneName == kFirstLevelScene || PreferencesStore::Current().HasKey(MapKey(sceneName));
}

}  // namespace echo::game
