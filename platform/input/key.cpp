/*
 * Converts keys to script names and back through a single table, so both directions agree.
 */
#include "platform/input/key.h"

#include <array>

#include "platform/input/name_table.h"

namespace echo {
namespace {

// The order must match Key, since the index is the value: "A" is 0, "0" is 26, "Up" is 36. A
// missing name would still compile, shifting later names and leaving an empty one at the end.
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

// Key::Count lies just past the table and gives "?".
std::string_view KeyName(Key key) {
    return NameInTable(kNames, key);
}

std::optional<Key> KeyFromName(std::string_view name) {
    return ValueInTable<Key>(kNames, name);
}

}  // namespace echo
