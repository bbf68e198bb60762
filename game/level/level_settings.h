#pragma once
// The level's own settings, set per level in its scene. For now: the target time of the run.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class LevelSettings : public Component {
    ECHO_COMPONENT(LevelSettings)

    /// The run time to beat for the time star, in the short time text form "mm:ss.fff".
    std::string targetTime = "00:00.000";
};

}  // namespace echo::game
