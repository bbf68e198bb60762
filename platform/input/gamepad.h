#pragma once
// Gamepad buttons and sticks by the names game code and input scripts use ("A", "DpadUp",
// "LeftShoulder"), laid out like the common console pad: A at the bottom of the four face buttons.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

namespace echo {

/// A gamepad button.
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Start,
    Back,
    LeftStick,
    RightStick,
    Count  ///< number of buttons, not a button
};

/// Number of gamepad buttons.
inline constexpr std::size_t kPadButtonCount = static_cast<std::size_t>(PadButton::Count);

/// A gamepad's two sticks.
enum class PadStick : std::uint8_t { Left, Right };

/// The button's name: "A", "B", "X", "Y", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown",
/// "DpadLeft", "DpadRight", "Start", "Back", "LeftStick", "RightStick". Case matters.
std::string_view PadButtonName(PadButton button);
/// The button with this exact name, or nothing for an unknown name.
std::optional<PadButton> PadButtonFromName(std::string_view name);

/// The stick's share of travel past a round dead zone (0..1 of the throw), rescaled so the edge of
/// the dead zone reads 0 and full throw reads length 1; inside it, or for NaN, {0, 0}.
glm::vec2 ApplyDeadZone(glm::vec2 stick, float deadZone);

/// The stick dead zone the game uses: small drift of a worn stick never steers.
inline constexpr float kPadDeadZone = 0.2f;

}  // namespace echo
