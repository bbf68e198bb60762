#pragma once
// Enum values by their script names: keys and gamepad buttons are both named by a table whose
// index is the value.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace echo {

/// The name of value in names, or "?" for a value outside the table.
template <typename Enum, std::size_t N>
constexpr std::string_view NameInTable(const std::array<std::string_view, N>& names, Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view("?");
}

/// The value named exactly name (case-sensitive), or nothing. A scan: the tables are short.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> ValueInTable(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<Enum>(i);
    return std::nullopt;
}

}  // namespace echo
