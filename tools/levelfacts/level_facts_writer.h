#pragma once
// The level facts the ghost service checks runs against, taken from the levels as the game loads
// them: each level's version, start, finish trigger, checkpoints in course order, portals and
// bounds, and the player's movement limits from the walker in the shared "Game" scene.

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace echo::levelfacts {

/// One level to describe: its scene, the name players see and its map picture's file name.
struct LevelEntry {
    std::string scene, name, picture;
};

/// Size of the map pictures (tools/levelshot), whose frame the facts carry for the death map.
inline constexpr int kPictureWidth = 384, kPictureHeight = 256;

/// The level facts JSON text of the given levels (loaded one at a time, headless).
Result<std::string> LevelFactsJson(const std::vector<LevelEntry>& levels);

}  // namespace echo::levelfacts
