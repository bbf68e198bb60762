/*
 * Puts a copy of the ghost template in the world and hands it back already playing its record.
 */
#include "game/ghost/ghost_start.h"

#include "game/ghost/ghost_player.h"
#include "platform/core/world.h"

namespace echo::game {

GhostPlayer* StartGhostCopy(World& world, const GhostPlayer& templ, GhostData record, std::int32_t startIndex,
                            const std::function<void(GhostPlayer&)>& setup) {
    Object* copy = world.Instantiate(templ.GetObject());
    GhostPlayer* ghost = copy ? copy->GetComponent<GhostPlayer>() : nullptr;
    if (!ghost) return nullptr;
    ghost->PlayGhost(std::move(record), startIndex);
    if (setup) setup(*ghost);
    // Activated last, so the copy wakes with its record and setup's values.
    copy->SetActive(true);
    return ghost;
}

}  // namespace echo::game
