/*
 * Resolves two choices in the same way: a value stored in the preferences wins, otherwise the
 * setting of the same name supplies it. Visibility text from either source goes through
 * VisibilityFromName, so a misspelt word shows all ghosts instead of failing. The storing
 * functions write under those same setting names, which is how a later read finds the choice.
 */
#include "game/ghost/ghost_visibility.h"

#include <algorithm>

#include "game/ghost/ghost_spawner.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

std::string_view VisibilityName(GhostVisibility visibility) {
    switch (visibility) {
        case GhostVisibility::All:
            return "all";
        case GhostVisibility::Chosen:
            return "chosen";
        case GhostVisibility::None:
            return "none";
    }
    return "all";
}

GhostVisibility VisibilityFromName(std::string_view text) {
    if (text == "chosen") return GhostVisibility::Chosen;
    if (text == "none") return GhostVisibility::None;
    return GhostVisibility::All;
}

GhostVisibility CurrentGhostVisibility() {
    const PreferencesStore& prefs = PreferencesStore::Current();
    const std::string_view key = GhostSpawner::ghost_visibility.Name();
    if (prefs.HasKey(key)) return VisibilityFromName(prefs.GetString(key));
    return VisibilityFromName(GhostSpawner::ghost_visibility.Get());
}

int CurrentMaxVisibleGhosts() {
    const PreferencesStore& prefs = PreferencesStore::Current();
    const std::string_view key = GhostSpawner::max_visible_ghosts.Name();
    const int count = prefs.HasKey(key) ? prefs.GetInt(key) : GhostSpawner::max_visible_ghosts.Get();
    // A negative count from either source becomes 0, so callers can use the result as a limit
    // without checking it.
    return std::max(0, count);
}

void StoreGhostVisibility(GhostVisibility visibility) {
    PreferencesStore& prefs = PreferencesStore::Current();
    prefs.SetString(GhostSpawner::ghost_visibility.Name(), VisibilityName(visibility));
    (void)prefs.Save();
}

void StoreMaxVisibleGhosts(int count) {
    PreferencesStore& prefs = PreferencesStore::Current();
    prefs.SetInt(GhostSpawner::max_visible_ghosts.Name(), std::max(0, count));
    (void)prefs.Save();
}

}  // namespace echo::game
