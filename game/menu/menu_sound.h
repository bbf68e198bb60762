#pragma once
// The menu's taps go through the scene's sound player, which may be missing in small scenes.

#include <string_view>

namespace echo::game {

/// Plays the effect name through AudioManager::i when a sound player exists; otherwise nothing.
void PlayMenuEffect(std::string_view name = "click2");

}  // namespace echo::game
