/*
 * Steps through UTF-8 text one code point at a time. The lead byte tells how many bytes follow,
 * and each of those adds six bits. The prefix function counts with the same decoder, while the
 * last-character search walks backwards over continuation bytes.
 */
#include "platform/ui/utf8.h"

namespace echo {

// Needs pos < text.size(), as the lead byte is read unchecked. Bytes C3 A9 give 3, then (3 << 6) |
// 0x29 = 0xE9.
char32_t Utf8Next(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(k));
        // Only the lead is skipped, so C3 41 reads as U+FFFD and then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Each broken byte counts as one character.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) Utf8Next(text, pos);
    return pos;
}

std::size_t Utf8LastCharStart(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace echo
