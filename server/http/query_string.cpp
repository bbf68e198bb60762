/*
 * Finds a parameter by scanning the request target afresh on each call, with no parsed table kept
 * between calls. The integer lookup builds on the text lookup and decides what unusable text turns
 * into.
 */
#include "server/http/query_string.h"

#include <algorithm>
#include <charconv>

#include "platform/base/percent_escapes.h"

namespace ghostd {

std::optional<std::string> QueryParam(std::string_view target, std::string_view name) {
    const size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        // Names are compared as sent, before any decoding. With no "=" the whole pair is the name,
        // so in "?a&b=2" the parameter "a" has an empty value.
        if (pair.substr(0, eq) != name) continue;
        return echo::PercentDecoded(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                                    echo::PlusSign::kSpace);
    }
    return std::nullopt;
}

int QueryInt(std::string_view target, std::string_view name, int fallback, int low, int high) {
    const std::optional<std::string> text = QueryParam(target, name);
    if (!text || text->empty()) return fallback;
    long long value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // A number too large for long long still has a clear direction, so it goes to the nearer
    // bound.
    if (ec == std::errc::result_out_of_range) return text->front() == '-' ? low : high;
    // Text after the digits spoils the whole value: "12x" gives fallback, not 12.
    if (ec != std::errc() || end != text->data() + text->size()) return fallback;
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

}  // namespace ghostd
