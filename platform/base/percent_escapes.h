#pragma once
// The %XX escapes of request paths and query strings, decoded in one place for the game and ghostd.

#include <optional>
#include <string>
#include <string_view>

namespace echo {

/// What a '+' in an escaped text stands for: itself (paths, file names) or a space (query values).
enum class PlusSign { kItself, kSpace };

/// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

/// text with its %XX escapes decoded; nullopt when an escape is cut short or not hexadecimal.
std::optional<std::string> PercentDecoded(std::string_view text, PlusSign plus = PlusSign::kItself);

}  // namespace echo
