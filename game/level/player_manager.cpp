#include "game/level/player_manager.h"

#include "game/level/level_settings.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(PlayerManager, ECHO_FIELD(playerTemplate))

void PlayerManager::OnStart() {
    World& world = GetWorld();
    Object* start = world.FindObject("PlayerStart");
    if (!start) {
        LogWarning("PlayerStart object not found!");
        return;
    }
    // Without level settings the scene is no playable level: the player controller switches its
    // character off, and no search by tag would find it then, so a spawn here would add a second.
    if (!world.Find<LevelSettings>()) {
        LogWarning("PlayerManager: no LevelSettings in the scene; no player is placed or spawned");
        return;
    }
    const glm::vec3 position = start->GetTransform().WorldPosition();
    const glm::quat rotation = start->GetTransform().WorldRotation();
    if (Object* player = world.FindWithTag("Player")) {
        // Off and on again, so the body and the movement re-read the placement as a fresh start.
        player->SetActive(false);
        player->GetTransform().SetWorldPositionAndRotation(position, rotation);
        player->SetActive(true);
        return;
    }
    if (const Object* templ = playerTemplate.Get()) {
        world.Instantiate(*templ, position, rotation);
    } else {
        LogWarning("PlayerManager: no player in the scene and no playerTemplate set");
    }
}

}  // namespace echo::game
