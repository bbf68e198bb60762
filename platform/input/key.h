#pragma once
// Keyboard keys by the names game code and input scripts use ("W", "Space", "LeftShift", "F11").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace echo {

/// A keyboard key. Letters and digits are named by their character ("A", "7").
enum class Key : std::uint8_t {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Up,
    Down,
    Left,
    Right,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count  ///< number of keys, not a key
};

/// Number of keys.
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

/// The key's name: "A".."Z", "0".."9", "Up", "Down", "Left", "Right", "Space", "Return", "Escape",
/// "Backspace", "Tab", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
/// "RightAlt", "F1".."F12". Case matters.
std::string_view KeyName(Key key);
/// The key with this exact name, or nothing for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace echo
