#pragma once
// Small UTF-8 helpers for UI text: decoding to code points and cutting at character boundaries.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace echo {

/// Decodes the code point at text[pos] and advances pos past it; a broken sequence reads as
/// U+FFFD and advances one byte.
char32_t Utf8Next(std::string_view text, std::size_t& pos);
/// Bytes of the first count characters of text (all of it when shorter).
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count);
/// Byte offset where the last character of text starts (0 for empty text).
std::size_t Utf8LastCharStart(std::string_view text);

}  // namespace echo
