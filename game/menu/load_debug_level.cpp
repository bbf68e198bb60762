/*
 * Requests a fallback level when the scene starts without one; a LevelSettings component found in
 * the world marks a level as present.
 */
#include "game/menu/load_debug_level.h"

#include "game/level/level_settings.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(LoadDebugLevel, ECHO_FIELD(levelName))

void LoadDebugLevel::OnStart() {
    World& world = GetWorld();
    if (world.Find<LevelSettings>()) return;
    LogInfo("LoadDebugLevel: no level loaded, loading " + levelName);
    world.RequestLoadScene(levelName);
}

}  // namespace echo::game
