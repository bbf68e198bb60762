/*
 * Derives a grid's column count from its width, cell step, column cap and number of cells.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace echo {

ECHO_REFLECT(GridLayout, ECHO_FIELD(cellSize), ECHO_FIELD(spacing), ECHO_FIELD(maxColumns))

int GridLayout::Columns(float width, int count) const {
    if (count <= 0) return 0;
    const float step = cellSize.x + spacing.x;
    // The last column needs no gap after it, so one spacing is added first: width 632 with cells
    // of 200 and gaps of 16 gives 648 / 216 = 3.
    int fit = step > 0.0f ? static_cast<int>(std::floor((width + spacing.x) / step)) : count;
    fit = std::max(fit, 1);
    if (maxColumns > 0) fit = std::min(fit, maxColumns);
    return std::min(fit, count);
}

}  // namespace echo
