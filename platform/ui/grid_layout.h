#pragma once
// Lays out its object's active children in a grid of equal cells, left to right and top to
// bottom in sibling order, as many columns as fit the width (at most maxColumns). Each row is
// centred; the block of rows is centred vertically. A level map of ten tiles is five columns on a
// wide screen and three on a phone held upright.

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class GridLayout : public Component {
    ECHO_COMPONENT(GridLayout)

public:
    /// Size of every cell, in reference units (children take it whatever their own size).
    glm::vec2 cellSize{200.0f, 200.0f};
    /// Gaps between columns (x) and rows (y), in reference units.
    glm::vec2 spacing{16.0f, 16.0f};
    /// Most columns; 0 puts as many as fit.
    int maxColumns = 0;

    /// When the rows would run past the rectangle, the cells and everything in them shrink until
    /// the grid fits, with the column count (up to maxColumns) that keeps them largest.
    bool shrinkToFit = false;

    /// Columns used in a grid width units wide holding count cells (at least 1 for any cell).
    int Columns(float width, int count) const;
    /// How the grid fits a rectangle width × height units: its columns and the factor (at most
    /// 1) its cells are drawn at; the factor is 1 unless shrinkToFit is set and the grid is too big.
    struct Fit {
        int columns = 0;
        float factor = 1.0f;
    };
    Fit FitIn(float width, float height, int count) const;
};

}  // namespace echo
