/*
 * Builds the per-level keys by putting a prefix before the scene name, so renaming a scene
 * detaches its saved records, and writes texts through the current store with a save after each
 * write.
 */
#include "game/shared/preference_keys.h"

#include "platform/storage/preferences_store.h"

namespace echo::game {

std::string MapUnlockedKey(std::string_view scene) {
    return "Map_" + std::string(scene);
}

std::string BestTimeKey(std::string_view scene) {
    return "Best_" + std::string(scene);
}

std::string StarCountKey(std::string_view scene) {
    return "Star_" + std::string(scene);
}

std::string ReadTextOrStoreDefault(std::string_view key, std::string_view defaultValue) {
    PreferencesStore& store = PreferencesStore::Current();
    std::string text = store.GetString(key);
    // An empty defaultValue does not pass this test on later reads either, so each of them stores
    // and saves again.
    if (!text.empty()) return text;
    store.SetString(key, defaultValue);
    (void)store.Save();
    return std::string(defaultValue);
}

void StoreTextAndSave(std::string_view key, std::string_view value) {
    PreferencesStore& store = PreferencesStore::Current();
    store.SetString(key, value);
    (void)store.Save();
}

}  // namespace echo::game
