#pragma once
// The player's key on the ghost service's boards: random hex from the system's secure source.

#include <optional>
#include <string>

namespace echo {
class PreferencesStore;
}

namespace echo::game {

/// n random bytes as 2n lowercase hex digits from the system's secure source; nullopt when the
/// source fails (nothing weaker stands in for it).
std::optional<std::string> SecureRandomHex(int bytes);

/// The stored player key (preference "player"), made, stored and saved on first use; "" when no
/// secure random source answers (the upload then goes without one).
std::string PlayerKey(PreferencesStore& prefs);

}  // namespace echo::game
