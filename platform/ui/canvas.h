#pragma once
// A screen-space UI root. Its subtree is laid out in reference units scaled to the screen: the
// scale blends between fitting the reference width and the reference height, so a landscape
// desktop window and a portrait phone both read well. Canvases draw in sortOrder (higher on top).
// An active canvas also routes the frame's mouse and touches to the controls under them.

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class Canvas : public Component {
    ECHO_COMPONENT(Canvas)

public:
    /// The screen size the layout is authored for, in reference units.
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    /// 0 scales by the width ratio, 1 by the height ratio, between blends them logarithmically.
    float matchWidthOrHeight = 0.5f;
    /// Drawing order among canvases; higher draws later (on top) and is hit first.
    int sortOrder = 0;

    /// Pixels per reference unit on a screen of width×height pixels (1 for a degenerate size).
    float ScaleFactor(int width, int height) const;

    void OnFrame() override;
    void OnActivate() override;
    void OnDeactivate() override;
};

}  // namespace echo
