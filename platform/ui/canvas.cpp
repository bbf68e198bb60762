/*
 * Converts a screen size into pixels per reference unit and reports activation and deactivation as
 * a matched +1 and -1 for the canvas's world.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_pointer.h"

namespace echo {

ECHO_REFLECT(Canvas, ECHO_FIELD(referenceResolution), ECHO_FIELD(matchWidthOrHeight), ECHO_FIELD(sortOrder))

float Canvas::ScaleFactor(int width, int height) const {
    if (width <= 0 || height <= 0 || !(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
    const float match = std::isnan(matchWidthOrHeight) ? 0.5f : std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float byWidth = std::log2(static_cast<float>(width) / referenceResolution.x);
    const float byHeight = std::log2(static_cast<float>(height) / referenceResolution.y);
    // Blending the logarithms lets opposite ratios cancel: twice the reference width and half its
    // height at match 0.5 give exp2(1 + (-1 - 1) * 0.5) = 1, where a linear blend would give 1.25.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

void Canvas::OnFrame() {
    // Whichever canvas runs first in a frame routes the pointers for all of them.
    RouteUiPointers(GetWorld());
}

void Canvas::OnActivate() {
    detail::CanvasActivated(GetWorld(), +1);
}

void Canvas::OnDeactivate() {
    detail::CanvasActivated(GetWorld(), -1);
}

}  // namespace echo
