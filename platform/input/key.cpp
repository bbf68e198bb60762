#include "platform/input/key.h"

#include <array>

namespace echo {
namespace {

constexpr std::array<std::string_view, kKeyCount> kNames = {
    "A",       "B",         "C",    "D",         "E",          "F",           "G",
    "H",       "I",         "J",    "K",         "L",          "M",           "N",
    "O",       "P",         "Q",    "R",         "S",          "T",           "U",
    "V",       "W",         "X",    "Y",         "Z",          "0",           "1",
    "2",       "3",         "4",    "5",         "6",          "7",           "8",
    "9",       "Up",        "Down", "Left",      "Right",      "Space",       "Return",
    "Escape",  "Backspace", "Tab",  "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt", "RightAlt",  "F1",   "F2",        "F3",         "F4",          "F5",
    "F6",      "F7",        "F8",   "F9",        "F10",        "F11",         "F12",
};

}  // namespace

std::string_view KeyName(Key key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount ? kNames[index] : std::string_view("?");
}

std::optional<Key> KeyFromName(std::string_view name) {
    // Few keys and short names: a scan is as quick as a hash here.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (kNames[i] == name) return static_cast<Key>(i);
    }
    return std::nullopt;
}

}  // namespace echo
