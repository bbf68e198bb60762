#pragma once
// Which levels the player may start: the first level always, every other once its "Map_" key
// has been stored (by a finish or a skip of the level before it).

#include <string>
#include <string_view>

namespace echo::game {

/// The level every new player may start.
inline constexpr std::string_view kFirstLevelScene = "Level1";

/// True when the current store holds MapUnlockedKey(sceneName) or sceneName is exactly "Level1".
bool IsLevelUnlocked(std::string_view sceneName);

}  // namespace echo::game
