#pragma once
// The level map's pictures: PNG files "level_pictures/<levelSprite>.png" in the resources folder,
// read once into the UI's picture registry under the sprite's name.

#include <string_view>

namespace echo::game {

/// True when the UI can draw the picture called sprite: already registered, or read now from
/// "<resources>/level_pictures/<sprite>.png". A missing or unreadable file (logged once as a
/// warning when it exists but cannot be read) and names that are not plain file names give false.
bool LevelPictureAvailable(std::string_view sprite);

}  // namespace echo::game
