#include "game/level/level_settings.h"

namespace echo::game {

ECHO_REFLECT(LevelSettings, ECHO_FIELD(targetTime))

}  // namespace echo::game
