/*
 * Passes a button's scene name on as a request, so the button's handler finishes before the scene
 * changes.
 */
#include "game/menu/scene_loader.h"

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(SceneLoader, ECHO_METHOD(LoadScene))

void SceneLoader::LoadScene(std::string sceneName) {
    GetWorld().RequestLoadScene(std::move(sceneName));
}

}  // namespace echo::game
