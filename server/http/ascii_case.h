#pragma once
// Case-insensitive comparison of protocol tokens (header values, content codings, media types),
// which HTTP defines over ASCII letters only.

#include <string_view>

namespace ghostd {

/// True when a and b are the same but for ASCII letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace ghostd
