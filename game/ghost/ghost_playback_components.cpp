/*
 * Enters the ghost replay's three component types in the registry, using the full class
 * definitions from their headers.
 */
#include "game/ghost/ghost_playback_components.h"

#include "game/ghost/ghost_king_death_manager.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_vfx.h"

namespace echo::game {

void RegisterGhostPlaybackComponents() {
    RegisterComponent<GhostPlayer>();
    RegisterComponent<GhostVfx>();
    RegisterComponent<GhostKingDeathManager>();
}

}  // namespace echo::game
