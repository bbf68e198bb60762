#pragma once
// Every key the game keeps in the preferences store, and the read-or-create rule the profile
// accessors share: a text that is absent or empty is replaced by its default, which is stored and
// saved at once. No other file spells a key.

#include <string>
#include <string_view>

namespace echo::game {

inline constexpr std::string_view kPlayerNickKey = "PlayerNick";
inline constexpr std::string_view kSelectedFlagKey = "SelectedFlag";
/// The player's key for the ghost service's boards: 32 hex digits made once from a secure random
/// source; account deletion removes it with every other key.
inline constexpr std::string_view kPlayerKey = "player";
inline constexpr std::string_view kSelectCharKey = "SelectChar";
inline constexpr std::string_view kSoundFxKey = "SoundFx";
inline constexpr std::string_view kGameMusicKey = "GameMusic";
inline constexpr std::string_view kLastShowWinKey = "LastShowWin";
inline constexpr std::string_view kPrefVotedKey = "Pref_Voted";
inline constexpr std::string_view kConsentStatusKey = "gdpr_consent_status";
/// Levels left before the next interstitial ad ("sayac": the countdown).
inline constexpr std::string_view kAdCountdownKey = "sayac";
/// The first screen's privacy acceptance ("True" once accepted); a scene may name another key.
inline constexpr std::string_view kPrivacyAcceptedKey = "privacy2";
/// Set to 1 once the mouse-look hint has been shown, in any level.
inline constexpr std::string_view kMouseHintShownKey = "mouseHintShown";
/// How many levels the player has finished, ever (the rating prompt's cadence reads it).
inline constexpr std::string_view kGameWinKey = "gamewin";

/// The key that unlocks level scene in the level list ("Map_Level2", value the scene's name).
std::string MapUnlockedKey(std::string_view scene);
/// The key of the best finish time on level scene in seconds ("Best_Level1").
std::string BestTimeKey(std::string_view scene);
/// The key of the most stars collected in one run of level scene ("Star_Level1").
std::string StarCountKey(std::string_view scene);

/// The stored text under key in the current preferences store; when absent or empty, stores
/// defaultValue under key, saves the store and returns defaultValue.
std::string ReadTextOrStoreDefault(std::string_view key, std::string_view defaultValue);

/// Stores value under key in the current preferences store and saves it (a failed save is
/// logged by the store; the value stays in memory).
void StoreTextAndSave(std::string_view key, std::string_view value);

}  // namespace echo::game
