/*
 * Converts run times between tick counts, seconds and text. Two parsers read two different
 * grammars: ParseDurationText turns a duration text into exact ticks, while ParseRunTimeText
 * splits the display form that FormatRunTime writes into minutes and seconds, which
 * IsRunTimeReached then compares. The same text can differ between them: "12:34" is 12 hours 34
 * minutes to the first and 12 minutes 34 seconds to the second. No function keeps state between
 * calls. Unreadable input gives an empty optional, or false from the comparison, and nothing is
 * logged here.
 */
#include "game/level/time_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/base/char_conv.h"

namespace echo::game {

namespace {

// A tick is 100 ns, so 10,000 of them make a millisecond; the larger units build on
// kTicksPerSecond.
constexpr int64_t kTicksPerMillisecond = 10'000;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// The largest day count whose duration still fits the tick counter.
constexpr uint64_t kMaxDays = 10'675'199;
// 9e11 seconds is 9e18 ticks, just under the int64_t limit of about 9.22e18, so the conversion to
// ticks cannot overflow.
constexpr double kMaxSeconds = 9e11;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads a run of 1..maxDigits digits at pos; false when there is none or it is longer.
bool ReadDigits(std::string_view text, size_t& pos, size_t maxDigits, uint64_t& value, size_t* count = nullptr) {
    size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Tested before the digit is taken, so a run that is too long fails instead of being cut
        // short. The limits passed here (2, 7 and 8 digits) also keep value far from overflowing.
        if (pos - start >= maxDigits) return false;
        value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        ++pos;
    }
    if (count) *count = pos - start;
    return pos > start;
}

}  // namespace

// Digits below a millisecond are cut off, not rounded. The hour field appears only from one hour
// up: 65 minutes gives "01:05:00.000", 59 minutes "59:00.000".
std::string FormatRunTime(TickDuration d) {
    int64_t raw = d.count();
    bool negative = raw < 0;
    // Unsigned so that the most negative tick count has a magnitude too.
    uint64_t t = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    auto part = [t](int64_t unit, int64_t range) {
        return static_cast<long long>((t / static_cast<uint64_t>(unit)) % static_cast<uint64_t>(range));
    };
    long long ms = part(kTicksPerMillisecond, 1000);
    long long s = part(kTicksPerSecond, 60);
    long long m = part(kTicksPerMinute, 60);
    char buffer[40];
    if (t < static_cast<uint64_t>(kTicksPerHour)) {
        std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld.%03lld", negative ? "-" : "", m, s, ms);
    } else {
        long long h = part(kTicksPerHour, 24);
        std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld.%03lld", negative ? "-" : "", h, m, s, ms);
    }
    return buffer;
}

// The range test must come before llround, whose result is unspecified for NaN or values out of
// range. For example, 0.0625 s is 62.5 ms, which rounds to 63 ms, or 630,000 ticks.
std::optional<TickDuration> SecondsToDuration(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds) return std::nullopt;
    // llround rounds halves away from zero.
    long long ms = std::llround(seconds * 1000.0);
    return TickDuration(static_cast<int64_t>(ms) * kTicksPerMillisecond);
}

// Accepts a lone day count, or hours and minutes with optional days, seconds and fraction; the
// whole trimmed text must be used up. "1.02:03" is one day, two hours and three minutes.
std::optional<TickDuration> ParseDurationText(std::string_view text) {
    text = Trim(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    uint64_t first = 0;
    if (!ReadDigits(text, pos, 8, first)) return std::nullopt;

    uint64_t days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (pos == text.size()) {
        days = first;  // a lone number is a count of days
    } else {
        if (text[pos] == '.') {
            days = first;
            ++pos;
            if (!ReadDigits(text, pos, 2, hours)) return std::nullopt;
        } else {
            if (first > 99) return std::nullopt;
            hours = first;
        }
        if (pos >= text.size() || text[pos] != ':') return std::nullopt;
        ++pos;
        if (!ReadDigits(text, pos, 2, minutes)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadDigits(text, pos, 2, seconds)) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                size_t digits = 0;
                if (!ReadDigits(text, pos, 7, fraction, &digits)) return std::nullopt;
                // Scales the fraction to seven places: "5" becomes 5,000,000 ticks, half a second.
                for (size_t i = digits; i < 7; ++i) fraction *= 10;  // in ticks
            }
        }
        if (pos != text.size()) return std::nullopt;
    }
    if (days > kMaxDays || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;

    uint64_t ticks =
        days * kTicksPerDay + hours * kTicksPerHour + minutes * kTicksPerMinute + seconds * kTicksPerSecond + fraction;
    // The day limit alone is not enough, since the largest day count plus 23 hours would still
    // pass the signed range.
    if (ticks > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    int64_t signedTicks = static_cast<int64_t>(ticks);
    return TickDuration(negative ? -signedTicks : signedTicks);
}

std::optional<RunTimeFields> ParseRunTimeText(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::vector<std::string_view> fields;
    std::string separators;
    size_t start = 0;
    // Runs one step past the end so that the last field is stored too; there is thus always one
    // more field than separators, which makes the indexing below valid.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':' || text[i] == '.') {
            fields.push_back(text.substr(start, i - start));
            if (i < text.size()) separators.push_back(text[i]);
            start = i + 1;
        }
    }
    for (std::string_view field : fields) {
        // Fifteen digits fit int64_t, even after hours are multiplied by 60.
        if (field.empty() || field.size() > 15) return std::nullopt;
        for (char c : field)
            if (!IsDigit(c)) return std::nullopt;
    }
    auto whole = [](std::string_view field) {
        int64_t value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        return value;
    };
    auto decimal = [](std::string_view integral, std::string_view fractional) {
        std::string joined(integral);
        if (!fractional.empty()) {
            joined.push_back('.');
            joined.append(fractional);
        }
        double value = 0.0;
        echo::FromChars(joined.data(), joined.data() + joined.size(), value);
        return value;
    };

    RunTimeFields out;
    if (separators == ":") {
        out.minutes = whole(fields[0]);
        out.seconds = decimal(fields[1], {});
    } else if (separators == ":.") {
        out.minutes = whole(fields[0]);
        out.seconds = decimal(fields[1], fields[2]);
    } else if (separators == "::.") {
        // Hours fold into minutes, so "01:05:00.000" compares as 65 minutes.
        out.minutes = whole(fields[0]) * 60 + whole(fields[1]);
        out.seconds = decimal(fields[2], fields[3]);
    } else {
        return std::nullopt;
    }
    if (negative) {
        // Both parts carry the sign, so comparing minutes first and seconds second still orders
        // negative times correctly.
        out.minutes = -out.minutes;
        out.seconds = -out.seconds;
    }
    return out;
}

// Reaching the target exactly counts as reached.
bool IsRunTimeReached(std::string_view current, std::string_view target) {
    auto now = ParseRunTimeText(current);
    auto goal = ParseRunTimeText(target);
    if (!now || !goal) return false;
    if (now->minutes > goal->minutes) return true;
    return now->minutes == goal->minutes && now->seconds >= goal->seconds;
}

}  // namespace echo::game
