#pragma once
// Where a UI object sits inside its parent's rectangle: anchors (fractions of the parent, origin
// top-left, y down), a pivot, an offset and a size change, in the canvas's reference units. The
// object's world Transform plays no part in UI layout.

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// An axis-aligned rectangle in pixels (origin top-left, y down).
struct UiRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    /// True when point lies inside (left/top edges included, right/bottom excluded).
    bool Contains(glm::vec2 point) const { return point.x >= x && point.y >= y && point.x < x + w && point.y < y + h; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

class RectTransform : public Component {
    ECHO_COMPONENT(RectTransform)

public:
    /// Lower corner of the anchor box as a fraction of the parent rectangle ((0, 0) = top-left).
    glm::vec2 anchorMin{0.5f, 0.5f};
    /// Upper corner of the anchor box ((1, 1) = bottom-right); equal to anchorMin for a fixed size.
    glm::vec2 anchorMax{0.5f, 0.5f};
    /// The point of the rectangle that anchoredPosition places, as a fraction of its size.
    glm::vec2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from its anchor point, in reference units (y down).
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    /// Size added to the anchor box, in reference units (the whole size when the anchors meet).
    glm::vec2 sizeDelta{100.0f, 100.0f};
    /// Inside a row or column: placed by these anchors like anywhere else, taking no room.
    bool ignoreLayout = false;

    /// The rectangle in pixels inside parent, with scale pixels per reference unit.
    UiRect Compute(const UiRect& parent, float scale) const;
    /// Same with an explicit size in pixels in place of the anchor box plus sizeDelta.
    UiRect ComputeWithSize(const UiRect& parent, float scale, glm::vec2 sizePixels) const;
};

}  // namespace echo
