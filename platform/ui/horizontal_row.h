#pragma once
// Lays out its object's active children left to right in sibling order, each at its own
// RectTransform size (a square of the row's inner height when it has none), centred vertically.
// The HUD's star, heart and key rows are such rows: their order is their children's order.
// Children whose RectTransform has ignoreLayout keep their own anchors and take no room.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

/// Where the row's content sits when the row is wider than its children.
enum class RowAlignment { Left, Center, Right };
ECHO_ENUM(RowAlignment, Left, Center, Right)

class HorizontalRow : public Component {
    ECHO_COMPONENT(HorizontalRow)

public:
    /// Gap between neighbouring children, in reference units.
    float spacing = 8.0f;
    /// Space left free at each end and above and below the children, in reference units.
    float padding = 0.0f;
    /// Where the content sits inside a wider row.
    RowAlignment alignment = RowAlignment::Left;
    /// The row takes the width of its content (its own sizeDelta.x is ignored); an empty row is
    /// 0 wide, so a row of rows closes up around it.
    bool fitWidth = false;
};

/// Lays out its object's active children top to bottom in sibling order, each at its own
/// RectTransform size, centred horizontally (alignment places it left or right instead);
/// the column's content is centred vertically in the column. Children whose RectTransform has
/// ignoreLayout keep their own anchors (a card behind the column's buttons).
class VerticalColumn : public Component {
    ECHO_COMPONENT(VerticalColumn)

public:
    /// Gap between neighbouring children, in reference units.
    float spacing = 8.0f;
    /// Horizontal placement of each child.
    RowAlignment alignment = RowAlignment::Center;
    /// Height in reference units of children without a RectTransform (they take the column's
    /// width); 0 leaves them out.
    float childHeight = 0.0f;
    /// A child (normally with ignoreLayout) stretched around the laid-out children: a card that
    /// shrinks when some of the column's buttons are hidden.
    Ref<Object> background;
    /// Room between the children and the background's edge, in reference units.
    float backgroundPadding = 32.0f;
};

}  // namespace echo
