#pragma once
// On the shared in-level scene: when it was opened on its own, with no level loaded under it,
// loads a level so that it has a course to play.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class LoadDebugLevel : public Component {
    ECHO_COMPONENT(LoadDebugLevel)

    /// The level scene to load.
    std::string levelName = "Level1";

    /// Loads levelName singly when no LevelSettings exists in any loaded scene.
    void OnStart() override;
};

}  // namespace echo::game
