/*
 * Empties, fills and counts icon rows; since destruction waits for the frame's end, a row can
 * briefly hold old and new icons together.
 */
#include "game/level/icon_row.h"

#include <vector>

#include "platform/core/world.h"

namespace echo::game {

void ClearIconRow(Object& row) {
    // Copy first: deactivation hooks may touch the hierarchy.
    const std::vector<Object*> icons = row.Children();
    for (Object* icon : icons) {
        // A second clear in one frame meets icons already queued, and skips them.
        if (icon->IsDestroyed()) continue;
        icon->SetActive(false);
        row.GetWorld().Destroy(icon);
    }
}

void AddIcon(Object& row, const Object* icon) {
    if (icon) row.GetWorld().Instantiate(*icon, &row);
}

int LiveIconCount(const Object& row) {
    int count = 0;
    for (const Object* icon : row.Children())
        if (!icon->IsDestroyed()) ++count;
    return count;
}

}  // namespace echo::game
