#pragma once
// The rating prompt: its two stored values, whether the player has rated the
// game, and the win count at which the prompt last appeared.

#include <cstdint>

namespace echo::game {

class RateManager {
public:
    /// True exactly when "Pref_Voted" holds the text "True".
    static bool Pref_Voted();
    /// Stores "True" or "False" under "Pref_Voted" without saving (the next save or the orderly
    /// end writes it).
    static void Pref_Voted(bool value);

    /// The integer under "LastShowWin", 0 when absent.
    static int32_t LastShowWin();
    /// Stores value under "LastShowWin" and saves.
    static void LastShowWin(int32_t value);
};

}  // namespace echo::game
