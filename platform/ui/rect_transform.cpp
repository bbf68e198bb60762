/*
 * Resolves anchors, pivot, offset and size into a pixel rectangle. Compute derives the size and
 * leaves the placement to ComputeWithSize.
 */
#include "platform/ui/rect_transform.h"

namespace echo {

ECHO_REFLECT(RectTransform, ECHO_FIELD(anchorMin), ECHO_FIELD(anchorMax), ECHO_FIELD(pivot),
             ECHO_FIELD(anchoredPosition), ECHO_FIELD(sizeDelta), ECHO_FIELD(ignoreLayout))

UiRect RectTransform::Compute(const UiRect& parent, float scale) const {
    const glm::vec2 box = (anchorMax - anchorMin) * glm::vec2(parent.w, parent.h);
    return ComputeWithSize(parent, scale, box + sizeDelta * scale);
}

UiRect RectTransform::ComputeWithSize(const UiRect& parent, float scale, glm::vec2 size) const {
    const glm::vec2 origin(parent.x, parent.y);
    const glm::vec2 parentSize(parent.w, parent.h);
    const glm::vec2 lo = origin + anchorMin * parentSize;
    const glm::vec2 hi = origin + anchorMax * parentSize;
    // The pivot picks a point in the anchor box and the same relative point of the rectangle: with
    // a box 1000 wide, size 900, pivot 0.5 and no offset, 500 - 450 puts the left edge at 50.
    const glm::vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition * scale;
    const glm::vec2 corner = pivotAt - size * pivot;
    return UiRect{corner.x, corner.y, size.x, size.y};
}

}  // namespace echo
