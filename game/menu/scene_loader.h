#pragma once
// A general scene change for buttons set up in the scenes.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class SceneLoader : public Component {
    ECHO_COMPONENT(SceneLoader)

    /// Loads sceneName singly (replacing every loaded scene) at the end of this frame.
    void LoadScene(std::string sceneName);
};

}  // namespace echo::game
