#pragma once
// The settings screen: the nickname accessor, which the menu, the settings
// input and the ghost uploads share.

#include <string>
#include <string_view>

namespace echo::game {

class SettingsCanvas {
public:
    /// The stored "PlayerNick"; when absent or empty, a generated "Player" + 10000..99999 name,
    /// stored and saved first.
    static std::string playerNick();
    /// Stores value under "PlayerNick" as it is (an empty text too) and saves.
    static void playerNick(std::string_view value);

    /// A fresh name "Player" followed by a whole number drawn uniformly from [10000, 99999).
    static std::string GenerateNick();
};

}  // namespace echo::game
