#pragma once
// On a level scene: adds the shared in-level scene ("Game") on top, once. The level scene stays
// the active one, so its name keys the level's records.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class LoadGameScene : public Component {
    ECHO_COMPONENT(LoadGameScene)

    /// The scene to add additively.
    std::string sceneName = "Game";

    /// Adds sceneName unless a scene of that name is loaded already; a failed load is logged.
    void OnStart() override;
};

}  // namespace echo::game
