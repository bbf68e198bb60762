#pragma once
// Which ghosts a level shows and how many at most: the player's choice from the settings screen
// (kept in the preferences under the settings' names), else the ghost_visibility and
// max_visible_ghosts settings.

#include <string>
#include <string_view>

namespace echo::game {

/// What the level shows: every ghost, the chosen opponents only, or none.
enum class GhostVisibility { All, Chosen, None };

/// The visibility in force: the stored choice, else the setting; an unknown text reads as All.
GhostVisibility CurrentGhostVisibility();
/// The most ghosts in force (opponents included): the stored choice, else the setting; at least 0.
int CurrentMaxVisibleGhosts();
/// Keeps the player's choices (and saves the preferences).
void StoreGhostVisibility(GhostVisibility visibility);
void StoreMaxVisibleGhosts(int count);

/// "all", "chosen", "none".
std::string_view VisibilityName(GhostVisibility visibility);
/// The visibility named text ("all", "chosen", "none"); All for any other text.
GhostVisibility VisibilityFromName(std::string_view text);

}  // namespace echo::game
