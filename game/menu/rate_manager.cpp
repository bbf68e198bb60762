#include "game/menu/rate_manager.h"

#include "game/preference_keys.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

bool RateManager::Pref_Voted() {
    return PreferencesStore::Current().GetString(kPrefVotedKey) == "True";
}

void RateManager::Pref_Voted(bool value) {
    PreferencesStore::Current().SetString(kPrefVotedKey, value ? "True" : "False");
}

int32_t RateManager::LastShowWin() {
    return PreferencesStore::Current().GetInt(kLastShowWinKey, 0);
}

void RateManager::LastShowWin(int32_t value) {
    PreferencesStore& store = PreferencesStore::Current();
    store.SetInt(kLastShowWinKey, value);
    (void)store.Save();
}

}  // namespace echo::game
