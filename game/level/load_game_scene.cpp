/*
 * Stacks a further scene on the running level at start; the lookup by name keeps several instances
 * from adding it twice.
 */
#include "game/level/load_game_scene.h"

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(LoadGameScene, ECHO_FIELD(sceneName))

void LoadGameScene::OnStart() {
    World& world = GetWorld();
    if (world.FindScene(sceneName)) return;
    auto loaded = world.LoadScene(sceneName, LoadMode::Additive);
    if (!loaded) LogError("LoadGameScene: " + loaded.error().message);
}

}  // namespace echo::game
