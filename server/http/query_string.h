#pragma once
// The query part of a request target: one parameter's value, percent-decoded.

#include <optional>
#include <string>
#include <string_view>

namespace ghostd {

/// The decoded value of the first name=value pair of target's query ("+" reads as a space);
/// nullopt when absent or when its escapes are malformed.
std::optional<std::string> QueryParam(std::string_view target, std::string_view name);

/// The query's integer parameter clamped to [low, high]; fallback when absent or not a number.
int QueryInt(std::string_view target, std::string_view name, int fallback, int low, int high);

}  // namespace ghostd
