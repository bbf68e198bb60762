#pragma once
// The level facts the ghost service checks runs against, taken from the levels as the game loads
// them: each level's version, start, finish trigger, checkpoints in course order, portals and
// bounds, and the player's movement limits from the walker in the shared "Game" scene.

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace echo::levelfacts {

/// The level facts JSON text of the given level scenes (loaded one at a time, headless).
Result<std::string> LevelFactsJson(const std::vector<std::string>& scenes);

}  // namespace echo::levelfacts
