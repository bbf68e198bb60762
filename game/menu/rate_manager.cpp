/*
 * Decides when to ask the player for a rating. The check runs when the menu scene starts and at
 * each counted win while the component is active. It compares the stored win count with the count
 * last prompted for, and a rating given in the popup ends all further prompts by setting the voted
 * flag.
 */
#include "game/menu/rate_manager.h"

#include <algorithm>
#include <cctype>

#include "game/level/game_manager.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(RateManager, ECHO_METHOD(RateCheck))

void RateManager::OnStart() {
    const Scene* active = GetWorld().ActiveScene();
    std::string name = active ? active->Name() : std::string();
    // The unsigned char parameter matters, because std::tolower is undefined for negative char
    // values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "menu") RateCheck();
}

void RateManager::OnActivate() {
    // The handler captures this, so it must not outlive the component's active time; OnDeactivate
    // resets it.
    winSubscription_ = ScopedSubscription(GameManager::OnLevelWinCounted(), [this] { RateCheck(); });
}

void RateManager::OnDeactivate() {
    winSubscription_.Reset();
}

void RateManager::RateCheck() {
    if (Pref_Voted()) return;
    const int32_t wins = PreferencesOf(GetWorld()).GetInt(kGameWinKey, 0);
    // With 10 wins and a last shown count of 5 the prompt appears; 7 wins, or 10 already shown,
    // stop here. Zero needs its own test because 0 % 5 is also 0.
    if (wins <= 0 || wins % 5 != 0 || wins == LastShowWin()) return;
    // Recorded before the prompt opens, so the same count does not ask again at the next menu
    // start, whatever the outcome.
    LastShowWin(wins);
    ShowRatingPrompt(GetWorld(), &RateManager::PopupClosed);
}

void RateManager::PopupClosed(RatingOutcome outcome, const std::string& message) {
    switch (outcome) {
        case RatingOutcome::Rated:
            Pref_Voted(true);
            LogInfo("Send/Yes button was press from in game popup");
            break;
        case RatingOutcome::NotNow:
            LogInfo("Later button was press from in game popup");
            break;
        case RatingOutcome::Never:
            LogInfo("Never button was press from in game popup");
            break;
        case RatingOutcome::NativePromptDisplayed:
            LogInfo("Native popup displayed");
            break;
        case RatingOutcome::NativePromptFailed:
            LogInfo("Native popup failed to display. Reason " + message);
            break;
    }
}

bool RateManager::Pref_Voted() {
    return PreferencesStore::Current().GetString(kPrefVotedKey) == "True";
}

void RateManager::Pref_Voted(bool value) {
    PreferencesStore::Current().SetString(kPrefVotedKey, value ? "True" : "False");
}

int32_t RateManager::LastShowWin() {
    return PreferencesStore::Current().GetInt(kLastShowWinKey, 0);
}

void RateManager::LastShowWin(int32_t value) {
    PreferencesStore& store = PreferencesStore::Current();
    store.SetInt(kLastShowWinKey, value);
    (void)store.Save();
}

}  // namespace echo::game
