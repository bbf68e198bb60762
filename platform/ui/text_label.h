#pragma once
// A line of screen text (HUD times, counters, names). For now it holds only the text; the UI
// layer draws it.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class TextLabel : public Component {
    ECHO_COMPONENT(TextLabel)

    /// The text shown.
    std::string text;
};

}  // namespace echo
