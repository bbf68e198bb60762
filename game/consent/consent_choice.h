#pragma once
// The ad-consent status: stored by name, "Accept" or "Deny"; nothing stored (or any other text)
// reads as Unset.

#include <cstdint>
#include <string_view>

namespace echo::game {

enum class ConsentChoice : int32_t { Unset = 0, Accept = 1, Deny = 2 };

/// "Unset", "Accept" or "Deny".
std::string_view ConsentChoiceName(ConsentChoice choice);
/// Accept for exactly "Accept", Deny for exactly "Deny", Unset for every other text.
ConsentChoice ConsentChoiceFromText(std::string_view text);

}  // namespace echo::game
