#pragma once
// The preference keys the profile accessors own, and the read-or-create rule they share: a text
// that is absent or empty is replaced by its default, which is stored and saved at once.

#include <string>
#include <string_view>

namespace echo::game {

inline constexpr std::string_view kPlayerNickKey = "PlayerNick";
inline constexpr std::string_view kSelectedFlagKey = "SelectedFlag";
inline constexpr std::string_view kSelectCharKey = "SelectChar";
inline constexpr std::string_view kSoundFxKey = "SoundFx";
inline constexpr std::string_view kGameMusicKey = "GameMusic";
inline constexpr std::string_view kLastShowWinKey = "LastShowWin";
inline constexpr std::string_view kPrefVotedKey = "Pref_Voted";
inline constexpr std::string_view kConsentStatusKey = "gdpr_consent_status";
/// Prefix of the per-level unlock key ("Map_" + scene name).
inline constexpr std::string_view kMapKeyPrefix = "Map_";
/// Prefix of the per-level best star count ("Star_" + scene name).
inline constexpr std::string_view kStarKeyPrefix = "Star_";

/// The stored text under key in the current preferences store; when absent or empty, stores
/// defaultValue under key, saves the store and returns defaultValue.
std::string ReadTextOrStoreDefault(std::string_view key, std::string_view defaultValue);

/// Stores value under key in the current preferences store and saves it (a failed save is
/// logged by the store; the value stays in memory).
void StoreTextAndSave(std::string_view key, std::string_view value);

}  // namespace echo::game
