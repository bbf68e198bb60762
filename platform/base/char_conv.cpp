/*
 * Converts float and double to and from text with the result conventions of std::from_chars and
 * std::to_chars. FromChars and ToChars call the standard functions where the library has them and
 * the Portable functions elsewhere. The portable reader measures the number with NumberPrefix and
 * hands just that part to strtof or strtod. The portable writer gets the shortest round-trip
 * digits from ShortestDigits and lays them out as fixed or scientific text, whichever is shorter.
 */
#include "platform/base/char_conv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <version>

namespace echo::detail {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the longest prefix of [first, last) that std::from_chars' general format takes:
// [-] digits [. digits] [e|E [+|-] digits], or [-] inf / infinity / nan[(chars)].
std::size_t NumberPrefix(const char* first, const char* last) {
    // The scan is stricter than strtod, which also takes leading spaces, a plus sign and hex. "+1"
    // gives 0 here, and "0x10" gives 1, just the "0".
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // Ignores case in the input, so word must be lower case; p moves only on a full match.
    auto matchWord = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - p) < n) return false;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = p[k] >= 'A' && p[k] <= 'Z' ? static_cast<char>(p[k] - 'A' + 'a') : p[k];
            if (c != word[k]) return false;
        }
        p += n;
        return true;
    };
    // The longer word is tried first, otherwise "infinity" would stop after three characters.
    if (matchWord("infinity") || matchWord("inf")) return static_cast<std::size_t>(p - first);
    if (matchWord("nan")) {
        const char* open = p;
        if (p != last && *p == '(') {
            ++p;
            while (p != last && (IsDigit(*p) || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_')) ++p;
            if (p != last && *p == ')') return static_cast<std::size_t>(p + 1 - first);
            // Without a closing parenthesis only the word counts: "nan(ab" gives 3.
            p = open;
        }
        return static_cast<std::size_t>(p - first);
    }
    const char* digitsStart = p;
    while (p != last && IsDigit(*p)) ++p;
    // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "-"
    // give 0.
    bool anyDigit = p != digitsStart;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && IsDigit(*p)) ++p;
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit) return 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* mark = p++;
        if (p != last && (*p == '+' || *p == '-')) ++p;
        const char* exponent = p;
        while (p != last && IsDigit(*p)) ++p;
        if (p == exponent) p = mark;  // "1e" reads as 1, leaving the "e"
    }
    return static_cast<std::size_t>(p - first);
}

// On either error value keeps what it held before.
template <class T>
std::from_chars_result ReadNumber(const char* first, const char* last, T& value) {
    const std::size_t n = NumberPrefix(first, last);
    if (n == 0) return {first, std::errc::invalid_argument};
    // strtof and strtod need a terminating NUL, which the caller's range need not have, so the
    // text is copied. Up to 63 characters fit here with the NUL; longer numbers go to the string.
    char small[64];
    std::string large;
    const char* text = small;
    if (n < sizeof small) {
        std::memcpy(small, first, n);
        small[n] = '\0';
    } else {
        large.assign(first, n);
        text = large.c_str();
    }
    errno = 0;
    char* end = nullptr;
    const T parsed =
        sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text, &end)) : static_cast<T>(std::strtod(text, &end));
    // end points into the copy, so its offset is applied to the caller's range.
    const char* stop = first + (end - text);
    // ERANGE alone is not enough, since it may also be set for tiny results that are still
    // nonzero, and those are kept. "1e999" becomes infinity and is reported as out of range.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc{}};
}

// The shortest scientific text of value that reads back to it: its digits (no trailing zeros)
// and its decimal exponent (value = d.ddd × 10^exponent).
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
    // 9 significant digits are enough to restore any float and 17 any double, so the last pass
    // succeeds at the latest.
    const int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char buffer[48];
    for (int precision = 1; precision <= maxDigits; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
        // Read back as T, so that 0.1f already matches at one digit although its double value is
        // not 0.1.
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buffer, nullptr))
                                                  : static_cast<T>(std::strtod(buffer, nullptr));
        if (back == value) break;
    }
    const char* e = std::strchr(buffer, 'e');
    digits.clear();
    for (const char* p = buffer; p != e; ++p) {
        if (IsDigit(*p)) digits.push_back(*p);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // atoi takes the sign as well: "e-03" gives -3.
    exponent = std::atoi(e + 1);
}

// Builds the whole text first, so a range that is too small is left unwritten. No NUL is added
// after the text.
template <class T>
std::to_chars_result WriteNumber(char* first, char* last, T value) {
    std::string text;
    // signbit also catches negative zero, which becomes "-0". The branches below then deal with
    // the magnitude alone.
    if (std::signbit(value)) text.push_back('-');
    if (std::isnan(value)) {
        text += "nan";
    } else if (std::isinf(value)) {
        text += "inf";
    } else if (value == 0) {
        text += "0";
    } else {
        std::string digits;
        int exponent = 0;
        ShortestDigits(std::fabs(value), digits, exponent);
        std::string scientific = digits.substr(0, 1);
        if (digits.size() > 1) scientific += "." + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        scientific += tail;
        std::string fixed;
        const int count = static_cast<int>(digits.size());
        if (exponent >= 0) {
            // No fraction is left, so zeros fill up to the units: 1200 has digits "12" and
            // exponent 3, and gets two zeros.
            if (count <= exponent + 1) {
                fixed = digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
            } else {
                // The point falls inside the digits: 12.5 has "125" and exponent 1, which splits
                // into "12" and "5".
                fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                        digits.substr(static_cast<std::size_t>(exponent + 1));
            }
        } else {
            // 0.00125 has digits "125" and exponent -3, so two zeros follow the point.
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        // A tie goes to fixed: 10000 stays as it is, being as long as "1e+04", while 100000
        // becomes the shorter "1e+05".
        text += fixed.size() <= scientific.size() ? fixed : scientific;
    }
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

}  // namespace

std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) noexcept {
    return ReadNumber(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) noexcept {
    return ReadNumber(first, last, value);
}
std::to_chars_result PortableToChars(char* first, char* last, double value) noexcept {
    return WriteNumber(first, last, value);
}
std::to_chars_result PortableToChars(char* first, char* last, float value) noexcept {
    return WriteNumber(first, last, value);
}

}  // namespace echo::detail

namespace echo {

// libstdc++ has the floating-point forms (GCC 11 on); libc++ 13 has only the integer ones.
#if defined(__cpp_lib_to_chars)
std::from_chars_result FromChars(const char* first, const char* last, float& value) noexcept {
    return std::from_chars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) noexcept {
    return std::from_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) noexcept {
    return std::to_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value) noexcept {
    return std::to_chars(first, last, value);
}
#else
std::from_chars_result FromChars(const char* first, const char* last, float& value) noexcept {
    return detail::PortableFromChars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) noexcept {
    return detail::PortableFromChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) noexcept {
    // The value must stay a float on the way down: widened to double, 0.1f would be written as
    // 0.10000000149011612 instead of 0.1.
    return detail::PortableToChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, double value) noexcept {
    return detail::PortableToChars(first, last, value);
}
#endif

}  // namespace echo
