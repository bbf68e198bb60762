#pragma once
// The game-mode panel of the level map: parkour or race. Both start the same level; race races
// the chosen opponents (see RaceOpponents) beside the random ghosts.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class GameModeCanvas : public Component {
    ECHO_COMPONENT(GameModeCanvas)

    /// The mode word of the last opening (kept; nothing else reads it).
    std::string roomType;
    /// The scene of the level to start.
    std::string sceneName;
    /// The panel's title.
    Ref<TextLabel> modeTextTitle;

    /// Loads sceneName, replacing the menu, when that level is unlocked.
    void On_PlayParkour();
    /// Loads sceneName like On_PlayParkour, in Race mode.
    void On_PlayRace();
    /// Hides the panel (its close button).
    void On_Close();

private:
    void PlayLevel();
};

}  // namespace echo::game
