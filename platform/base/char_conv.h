#pragma once
// Floating-point text conversions with std::from_chars / std::to_chars semantics (the "C" locale,
// no leading blanks or '+', shortest text that reads back to the same value), for every standard
// library we build with: the standard functions where the library has them, our own on the C
// library's strtod / snprintf where it has only the integer ones (the web toolchain's library).

#include <charconv>

namespace echo {

/// Reads a float from [first, last) as std::from_chars(first, last, value) does (general format).
std::from_chars_result FromChars(const char* first, const char* last, float& value) noexcept;
/// Reads a double from [first, last) as std::from_chars(first, last, value) does (general format).
std::from_chars_result FromChars(const char* first, const char* last, double& value) noexcept;
/// Writes the shortest text that reads back to value, as std::to_chars(first, last, value) does.
std::to_chars_result ToChars(char* first, char* last, float value) noexcept;
/// Writes the shortest text that reads back to value, as std::to_chars(first, last, value) does.
std::to_chars_result ToChars(char* first, char* last, double value) noexcept;

}  // namespace echo

namespace echo::detail {

/// The C-library form FromChars takes where the standard one is missing; built everywhere so that
/// tests compare it with the standard one.
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) noexcept;
/// As PortableFromChars, for float.
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) noexcept;
/// The C-library form ToChars takes where the standard one is missing (shortest round trip,
/// fixed or scientific, whichever is shorter, fixed on a tie).
std::to_chars_result PortableToChars(char* first, char* last, double value) noexcept;
/// As PortableToChars, for float.
std::to_chars_result PortableToChars(char* first, char* last, float value) noexcept;

}  // namespace echo::detail
