#pragma once
// The rating prompt's rule: after every fifth level finish (5, 10, 15 ...) the game asks once for
// a rating, until the player has rated. The check runs at each finish and when the menu starts.

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/rating/rating_prompt.h"

namespace echo::game {

class RateManager : public Component {
    ECHO_COMPONENT(RateManager)

public:
    /// Shows the prompt when "gamewin" is a positive multiple of 5 not yet shown ("LastShowWin")
    /// and the player has not rated; records the count (saved) before showing.
    void RateCheck();

    /// In the menu scene (any case), runs RateCheck.
    void OnStart() override;
    /// Runs RateCheck at each level finish while active (GameManager::OnLevelWinCounted).
    void OnActivate() override;
    /// Stops listening for finishes.
    void OnDeactivate() override;

    /// True exactly when "Pref_Voted" holds the text "True".
    static bool Pref_Voted();
    /// Stores "True" or "False" under "Pref_Voted" without saving (the next save or the orderly
    /// end writes it).
    static void Pref_Voted(bool value);

    /// The integer under "LastShowWin", 0 when absent.
    static int32_t LastShowWin();
    /// Stores value under "LastShowWin" and saves.
    static void LastShowWin(int32_t value);

private:
    ScopedSubscription winSubscription_;
    static void PopupClosed(RatingOutcome outcome, const std::string& message);
};

}  // namespace echo::game
