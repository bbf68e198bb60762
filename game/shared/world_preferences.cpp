/*
 * Keeps a process-wide list of world and store pairs: each WorldPreferences adds its pair and
 * removes it when destroyed, and PreferencesOf searches the list from the back.
 */
#include "game/shared/world_preferences.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/storage/preferences_store.h"

namespace echo::game {
namespace {

// The bindings alive now, the latest last (a handful at most: one per running session).
std::vector<std::pair<const World*, PreferencesStore*>>& Bindings() {
    static std::vector<std::pair<const World*, PreferencesStore*>> bindings;
    return bindings;
}

}  // namespace

PreferencesStore& PreferencesOf(const World& world) {
    const auto& bindings = Bindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->first == &world) return *it->second;
    return PreferencesStore::Current();
}

WorldPreferences::WorldPreferences(const World& world, PreferencesStore& store) : world_(&world), store_(&store) {
    Bindings().emplace_back(world_, store_);
}

WorldPreferences::~WorldPreferences() {
    auto& bindings = Bindings();
    auto it = std::find(bindings.rbegin(), bindings.rend(), std::make_pair(world_, store_));
    // A reverse iterator's base is one element further on, hence the step: for the last of three
    // entries, it.base() is end() while std::next(it).base() is that entry.
    if (it != bindings.rend()) bindings.erase(std::next(it).base());
}

}  // namespace echo::game
