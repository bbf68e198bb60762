#pragma once
// Screen text (HUD times, counters, names, button captions), drawn with DejaVu Sans inside the
// object's rectangle. Glyphs are rasterised only when a draw list is built.

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Where text sits in its rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
ECHO_ENUM(TextAlignment, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight)

class TextLabel : public Component {
    ECHO_COMPONENT(TextLabel)

public:
    /// The text shown (UTF-8; "\n" breaks lines).
    std::string text;
    /// Line height of the font in reference units.
    float fontSize = 32.0f;
    /// Colour of the glyphs.
    Color color;
    /// Placement inside the rectangle.
    TextAlignment alignment = TextAlignment::Center;
    /// DejaVu Sans Bold instead of the regular face.
    bool bold = false;
    /// Breaks lines at spaces to fit the rectangle's width.
    bool wrap = false;
    /// Shrinks the font (down to half) until the text fits the rectangle.
    bool autoSize = false;
    /// Draws a soft dark copy under the text so it reads over a bright scene.
    bool shadow = false;
};

}  // namespace echo
