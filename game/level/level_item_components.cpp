/*
 * Enters the component types of the level's items in the registry in one call, which has to come
 * before loading a scene file that names them; a new item type needs its own line here to be
 * usable there.
 */
#include "game/level/level_item_components.h"

#include "game/level/collect_item.h"
#include "game/level/gate_door.h"
#include "game/level/gate_trigger.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/player_teleport.h"
#include "game/level/portal_cube.h"
#include "game/level/raycast_check.h"
#include "game/level/star_manager.h"

namespace echo::game {

void RegisterLevelItemComponents() {
    RegisterComponent<RaycastCheck>();
    RegisterComponent<PortalCube>();
    RegisterComponent<PlayerTeleport>();
    RegisterComponent<CollectItem>();
    RegisterComponent<StarManager>();
    RegisterComponent<HeartManager>();
    RegisterComponent<KeyManager>();
    RegisterComponent<GateDoor>();
    RegisterComponent<GateTrigger>();
}

}  // namespace echo::game
