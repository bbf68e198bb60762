#pragma once
// Lays out every active canvas of a world for a screen size: each UI object's rectangle in
// pixels, in drawing order (canvases by sortOrder, then depth first in sibling order, so later
// siblings draw on top). Hit tests walk the same list backwards.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/rect_transform.h"

namespace echo {

class Canvas;
class Object;
class World;

/// One laid-out UI object.
struct UiNode {
    Object* object = nullptr;
    const Canvas* canvas = nullptr;
    /// The object's rectangle in pixels.
    UiRect rect;
    /// Pixels per reference unit of its canvas.
    float scale = 1.0f;
};

/// The layout of one frame.
struct UiLayout {
    int width = 0, height = 0;
    /// Every active UI object in drawing order.
    std::vector<UiNode> nodes;

    /// The node of object, or nullptr when it is not laid out (inactive, or outside a canvas).
    const UiNode* Find(const Object* object) const;
};

/// Lays out the active canvases of world on a width×height pixel screen into layout (cleared first).
void LayoutUi(World& world, int width, int height, UiLayout& layout);

/// The topmost object under pixel that takes pointer hits (a Button, Toggle or InputField, or an
/// Image with raycastTarget), or nullptr. Non-interactable controls still take the hit.
Object* HitTestUi(const UiLayout& layout, glm::vec2 pixel);

/// True when pixel (origin top-left, y down) lies on a UI object that takes pointer hits, on the
/// screen size of this frame's input; a touch there belongs to the UI, not to the camera.
bool IsPointerOverUi(World& world, glm::vec2 pixel);

}  // namespace echo
