#pragma once
// The flag screen: the chosen-flag accessor.

#include <string>
#include <string_view>

namespace echo::game {

class FlagCanvas {
public:
    /// The stored "SelectedFlag"; when absent or empty, "goFlag" (no flag), stored and saved first.
    static std::string selectedFlag();
    /// Stores value under "SelectedFlag" and saves.
    static void selectedFlag(std::string_view value);
};

}  // namespace echo::game
