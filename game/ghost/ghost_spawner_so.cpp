/*
 * Keeps the stores in a function-local map; its nodes never move, so returned references stay
 * valid as names are added.
 */
#include "game/ghost/ghost_spawner_so.h"

#include <map>
#include <string>

namespace echo::game {

GhostSpawnerSO& GhostSpawnerSO::Named(std::string_view name) {
    static std::map<std::string, GhostSpawnerSO, std::less<>> stores;
    auto it = stores.find(name);
    if (it == stores.end()) it = stores.emplace(std::string(name), GhostSpawnerSO{}).first;
    return it->second;
}

}  // namespace echo::game
