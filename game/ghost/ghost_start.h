#pragma once
// How the spawner and the loaders put a ghost in the level: a copy of the template, given its
// record and start sample while inactive, then activated.

#include <cstdint>
#include <functional>

#include "game/record/ghost_data.h"

namespace echo {
class World;
}

namespace echo::game {

class GhostPlayer;

/// Copies templ's object (inactive: the template is), calls PlayGhost(record, startIndex) and
/// setup (when given) on the copy's GhostPlayer and activates it; null when the copy carries no
/// GhostPlayer.
GhostPlayer* StartGhostCopy(World& world, const GhostPlayer& templ, GhostData record, std::int32_t startIndex,
                            const std::function<void(GhostPlayer&)>& setup = {});

}  // namespace echo::game
