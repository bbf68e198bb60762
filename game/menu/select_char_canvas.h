#pragma once
// The character screen: the chosen-character accessor.

#include <string>
#include <string_view>

namespace echo::game {

class SelectCharCanvas {
public:
    /// The stored "SelectChar" ("male" or "female" when written by the game); when absent or
    /// empty, "male", stored and saved first. Other texts come back unchanged.
    static std::string selectChar();
    /// Stores value under "SelectChar" and saves.
    static void selectChar(std::string_view value);
};

}  // namespace echo::game
