/*
 * Picks the column count of a grid of equal cells and, on request, the factor that shrinks it into
 * a rectangle: FitIn starts from the count Columns finds by width alone and searches others only
 * when that grid is too big.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace echo {

ECHO_REFLECT(GridLayout, ECHO_FIELD(cellSize), ECHO_FIELD(spacing), ECHO_FIELD(maxColumns), ECHO_FIELD(shrinkToFit))

int GridLayout::Columns(float width, int count) const {
    if (count <= 0) return 0;
    const float step = cellSize.x + spacing.x;
    // The last column has no gap after it, so one gap is added to the width: 632 units with the
    // default cells give 648 / 216 = 3.
    int fit = step > 0.0f ? static_cast<int>(std::floor((width + spacing.x) / step)) : count;
    fit = std::max(fit, 1);
    if (maxColumns > 0) fit = std::min(fit, maxColumns);
    return std::min(fit, count);
}

GridLayout::Fit GridLayout::FitIn(float width, float height, int count) const {
    Fit best{Columns(width, count), 1.0f};
    if (!shrinkToFit || best.columns <= 0) return best;
    // The factor at which columns × rows of cells fit both ways (never above 1).
    auto factor = [&](int columns) {
        const int rows = (count + columns - 1) / columns;
        const float w = static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x;
        const float h = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
        float f = 1.0f;
        if (w > 0.0f) f = std::min(f, width / w);
        if (h > 0.0f) f = std::min(f, height / h);
        return std::max(f, 0.0f);
    };
    best.factor = factor(best.columns);
    if (best.factor >= 1.0f) return best;
    const int most = maxColumns > 0 ? std::min(maxColumns, count) : count;
    for (int columns = 1; columns <= most; ++columns) {
        const float f = factor(columns);
        // Three default cells in 416 × 200 start at two columns and 0.48; three columns reach 0.66
        // and win.
        if (f > best.factor) best = Fit{columns, f};
    }
    return best;
}

}  // namespace echo
