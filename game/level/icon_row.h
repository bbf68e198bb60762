#pragma once
// HUD icon rows: a container object whose children are copies of icon templates.

#include "platform/core/object.h"

namespace echo::game {

/// Removes every icon of row: each child is deactivated at once (so the row shows only new icons
/// from now on) and destroyed at the end of the frame.
void ClearIconRow(Object& row);
/// Adds a copy of icon as the row's last child; a missing template adds nothing.
void AddIcon(Object& row, const Object* icon);
/// The row's icons still live (children not waiting for destruction).
int LiveIconCount(const Object& row);

}  // namespace echo::game
