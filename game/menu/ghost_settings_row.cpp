/*
 * Steps two ghost preferences through fixed cycles. Each press reads the value in force, stores
 * its successor and then refreshes both labels from the stored settings, so the row keeps no copy
 * of its own that could drift.
 */
#include "game/menu/ghost_settings_row.h"

#include <array>

#include "game/ghost/ghost_visibility.h"
#include "game/menu/menu_sound.h"
#include "platform/ui/text_label.h"

namespace echo::game {

ECHO_REFLECT(GhostSettingsRow, ECHO_FIELD(visibilityText), ECHO_FIELD(maxText), ECHO_METHOD(On_NextVisibility),
             ECHO_METHOD(On_NextMaxGhosts))

namespace {

// Must stay in ascending order: On_NextMaxGhosts takes the first entry larger than the current
// value.
constexpr std::array<int, 6> kMaxChoices = {4, 8, 16, 32, 64, 256};

const char* ShownName(GhostVisibility visibility) {
    switch (visibility) {
        case GhostVisibility::All:
            return "All";
        case GhostVisibility::Chosen:
            return "Chosen";
        case GhostVisibility::None:
            return "None";
    }
    // Reached only by a value outside the enumerators; it reads as "All".
    return "All";
}

}  // namespace

void GhostSettingsRow::OnActivate() {
    Refresh();
}

void GhostSettingsRow::Refresh() {
    if (TextLabel* label = visibilityText.Get()) label->text = ShownName(CurrentGhostVisibility());
    if (TextLabel* label = maxText.Get()) label->text = "Up to " + std::to_string(CurrentMaxVisibleGhosts());
}

void GhostSettingsRow::On_NextVisibility() {
    PlayMenuEffect();
    switch (CurrentGhostVisibility()) {
        case GhostVisibility::All:
            StoreGhostVisibility(GhostVisibility::Chosen);
            break;
        case GhostVisibility::Chosen:
            StoreGhostVisibility(GhostVisibility::None);
            break;
        case GhostVisibility::None:
            StoreGhostVisibility(GhostVisibility::All);
            break;
    }
    Refresh();
}

void GhostSettingsRow::On_NextMaxGhosts() {
    PlayMenuEffect();
    const int now = CurrentMaxVisibleGhosts();
    // The wrap-around case: at 256 or above no choice is larger, so the smallest, 4, stays
    // selected.
    int next = kMaxChoices.front();
    for (int choice : kMaxChoices) {
        // Compares rather than looking for an exact match, so a value not in the list still moves
        // on: 16 gives 32, and so does 20.
        if (choice > now) {
            next = choice;
            break;
        }
    }
    StoreMaxVisibleGhosts(next);
    Refresh();
}

}  // namespace echo::game
