/*
 * Maps pad buttons to names and back through one table, and rescales stick positions past a dead
 * zone.
 */
#include "platform/input/gamepad.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/input/name_table.h"

namespace echo {
namespace {

constexpr std::array<std::string_view, kPadButtonCount> kNames = {
    "A",        "B",        "X",         "Y",     "LeftShoulder", "RightShoulder", "DpadUp",
    "DpadDown", "DpadLeft", "DpadRight", "Start", "Back",         "LeftStick",     "RightStick",
};

}  // namespace

std::string_view PadButtonName(PadButton button) {
    return NameInTable(kNames, button);
}

std::optional<PadButton> PadButtonFromName(std::string_view name) {
    return ValueInTable<PadButton>(kNames, name);
}

glm::vec2 ApplyDeadZone(glm::vec2 stick, float deadZone) {
    const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
    // Staying below 1 keeps the divisor 1 - zone above zero.
    const float zone = std::clamp(deadZone, 0.0f, 0.99f);
    // Written negated so NaN lands here too, as does zero length before the division.
    if (!(length > zone)) return glm::vec2(0.0f);
    // Length 0.6 with zone 0.2 gives 0.5.
    const float scaled = std::min((length - zone) / (1.0f - zone), 1.0f);
    return stick / length * scaled;
}

}  // namespace echo
