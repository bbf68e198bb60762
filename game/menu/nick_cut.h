#pragma once
// The nickname's length rule: at most 16 text units, counted as UTF-16 code units (a character
// beyond U+FFFF takes two), cut only between whole characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace echo::game {

/// Most text units a stored nickname holds.
inline constexpr std::size_t kNickMaxUnits = 16;

/// The longest start of utf8 that takes at most maxUnits UTF-16 code units and ends on a whole
/// character: a pair of surrogates or a UTF-8 sequence is never split. A broken byte counts as one
/// unit and is kept as it is.
std::string CutToTextUnits(std::string_view utf8, std::size_t maxUnits = kNickMaxUnits);

}  // namespace echo::game
