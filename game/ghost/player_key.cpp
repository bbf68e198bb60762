/*
 * Makes the player's random key once and returns the stored one from then on. PlayerKey checks the
 * preference, and only when it holds no valid key draws a new one through SecureRandomHex.
 */
#include "game/ghost/player_key.h"

#include <unistd.h>

#include <vector>

#include "game/shared/preference_keys.h"
#include "platform/base/log.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {
namespace {

bool IsKey(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> SecureRandomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    // getentropy gives at most 256 bytes per call; the ids here are far shorter.
    if (bytes > 256 || getentropy(raw.data(), raw.size()) != 0) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        // High half first: byte 0xAF becomes "af".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string PlayerKey(PreferencesStore& prefs) {
    std::string key = prefs.GetString(kPlayerKey);
    if (IsKey(key)) return key;
    // Sixteen bytes give the 32 digits IsKey demands; any other length would be replaced at each
    // call.
    std::optional<std::string> made = SecureRandomHex(16);
    if (!made) {
        LogError("player key: no secure random source; the run is uploaded without a key");
        return "";
    }
    prefs.SetString(kPlayerKey, *made);
    // A failed save only warns: the key still serves this call.
    if (auto saved = prefs.Save(); !saved.ok()) LogWarning("player key: " + saved.error().message);
    return *made;
}

}  // namespace echo::game
