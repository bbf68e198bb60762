#include "platform/json/reader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/char_conv.h"
#include "platform/json/value.h"

namespace echo::json {
namespace {

// One comparison covers both ends of the range: a character below '0' wraps round, so '/' gives
// 255 and is refused like those above '9'.
constexpr bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes cp in the shortest UTF-8 form, six bits to each continuation byte: U+20AC becomes E2 82
// AC. Surrogates are not refused here, so ReadEscape must rule them out first.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// Returns the byte length of the valid sequence at p, or 0 if it is malformed or cut off by end.
// The first byte is read unchecked, so p must be before end.
std::size_t Utf8SequenceLength(const char* p, const char* end) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    auto cont = [&](std::size_t i) { return p + i < end && (at(i) & 0xC0) == 0x80; };
    unsigned char c = at(0);
    if (c < 0x80) return 1;
    // Leads C0 and C1 are left out because they could only spell ASCII in two bytes. Stray
    // continuation bytes and F5 upwards also fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The cont calls must come first: they check against end, which makes the at(1) reads
        // below valid.
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && at(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && at(1) > 0x9F) return 0;  // UTF-16 surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && at(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && at(1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// clang-format off
const bool Reader::kPlain[256] = {
#define ECHO_ROW(a) a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a
    ECHO_ROW(false), ECHO_ROW(false),  // control characters
    true, true, false, true, true, true, true, true, true, true, true, true, true, true, true, true,  // '"'
    ECHO_ROW(true), ECHO_ROW(true),
    true, true, true, true, true, true, true, true, true, true, true, true, false, true, true, true,  // '\'
    ECHO_ROW(true), ECHO_ROW(true),
    ECHO_ROW(false), ECHO_ROW(false), ECHO_ROW(false), ECHO_ROW(false),  // UTF-8 lead and
    ECHO_ROW(false), ECHO_ROW(false), ECHO_ROW(false), ECHO_ROW(false),  // continuation bytes
#undef ECHO_ROW
};
// clang-format on

bool Reader::Fail(std::string_view what) {
    return FailAt(p_, what);
}

// Later failures leave the record alone, so an outer reader that fails because an inner one did
// cannot hide the real cause. It returns false so that callers can return its result directly.
bool Reader::FailAt(const char* at, std::string_view what) {
    if (!failed_) {
        failed_ = true;
        errorOffset_ = static_cast<std::size_t>((at < end_ ? at : end_) - begin_);
        errorWhat_ = std::string(what);
    }
    return false;
}

// Meant for the way out of a failed read; with no failure it does nothing. Calls must run from the
// innermost field outwards, as MakeError reads the list backwards.
void Reader::NoteField(std::string_view name) {
    if (failed_) errorPath_.emplace_back(name);
}

void Reader::NoteIndex(std::size_t index) {
    if (!failed_) return;
    std::string part = "[";
    part += std::to_string(index);
    part += ']';
    errorPath_.push_back(std::move(part));
}

Error Reader::MakeError() const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < errorOffset_; ++i) {
        unsigned char c = static_cast<unsigned char>(begin_[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // columns count characters, not UTF-8 continuation bytes
        }
    }
    std::string message = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                          (failed_ ? errorWhat_ : std::string("unknown fault"));
    if (!errorPath_.empty()) {
        std::string path;
        // Parts stored as "b", "[2]", "a" come out as "a[2].b": an index joins without a dot, and
        // so does the first part.
        for (auto it = errorPath_.rbegin(); it != errorPath_.rend(); ++it) {
            if (!path.empty() && (*it)[0] != '[') path += '.';
            path += *it;
        }
        message += " (at " + path + ")";
    }
    return Error{std::move(message)};
}

// Trailing whitespace is accepted, anything else is a failure. An earlier failure is passed on
// unchanged.
bool Reader::ExpectEnd() {
    if (failed_) return false;
    SkipWs();
    if (p_ != end_) return Fail("unexpected text after the value");
    return true;
}

bool Reader::FailExpected(char c) {
    if (p_ >= end_) return Fail("unexpected end of text");
    switch (c) {
        case '"':
            return Fail("expected a text");
        case '{':
            return Fail("expected an object");
        case '[':
            return Fail("expected an array");
        case ':':
            return Fail("expected ':' after a key");
        default: {
            char what[] = "expected 'x'";
            // Index 10 is the x between the quotes. The local buffer may go away afterwards
            // because FailAt copies the message.
            what[10] = c;
            return Fail(what);
        }
    }
}

bool Reader::FailSeparator(char close) {
    if (p_ >= end_) return Fail("unexpected end of text");
    return Fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
}

// SkipValue passes the depth of the container it is about to enter, so this bounds its recursion
// on deeply nested text. A depth equal to kMaxDepth is still allowed.
bool Reader::CheckDepth(int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    return true;
}

// Picks the message for an integer that could not be read, from the count digits at digits and the
// text at after. The order matters: "007" is a leading zero and "1.5" a fraction, and only what
// passes both tests is called out of range. p_ is where the fault is reported.
bool Reader::IntFault(const char* digits, std::size_t count, const char* after) {
    if (count == 0) {
        if (p_ < end_ && (*p_ == '-' || *p_ == '.')) return FailAt(p_, "malformed number");
        return FailAt(p_, p_ >= end_ ? "unexpected end of text" : "expected an integer");
    }
    if (*digits == '0' && count > 1) return FailAt(p_, "malformed number (leading zero)");
    if (after < end_ && (*after == '.' || *after == 'e' || *after == 'E')) {
        return FailAt(p_, "expected an integer, not a fraction or exponent");
    }
    return FailAt(p_, "integer out of range");
}

// Checks the JSON number grammar at p_ without moving; numberEnd is set past it and integral
// when it has neither fraction nor exponent.
bool Reader::ScanNumber(const char*& numberEnd, bool& integral) {
    const char* s = p_;
    if (s < end_ && *s == '-') ++s;
    // Faults at the start of the number are reported at p_, later ones at the exact character
    // where a digit was due.
    if (s >= end_ || !IsDigit(*s)) return Fail(s >= end_ ? "unexpected end of text" : "malformed number");
    if (*s == '0') {
        ++s;
        if (s < end_ && IsDigit(*s)) return Fail("malformed number (leading zero)");
    } else {
        while (s < end_ && IsDigit(*s)) ++s;
    }
    integral = true;
    if (s < end_ && *s == '.') {
        integral = false;
        ++s;
        if (s >= end_ || !IsDigit(*s)) return FailAt(s, "malformed number (digit expected after '.')");
        while (s < end_ && IsDigit(*s)) ++s;
    }
    if (s < end_ && (*s == 'e' || *s == 'E')) {
        integral = false;
        ++s;
        if (s < end_ && (*s == '+' || *s == '-')) ++s;
        if (s >= end_ || !IsDigit(*s)) return FailAt(s, "malformed number (digit expected in exponent)");
        while (s < end_ && IsDigit(*s)) ++s;
    }
    numberEnd = s;
    return true;
}

bool Reader::ReadNumber(bool& isInteger, std::int64_t& integer, double& number) {
    SkipWs();
    const char* numberEnd = nullptr;
    bool integral = false;
    if (!ScanNumber(numberEnd, integral)) return false;
    isInteger = false;
    if (integral) {
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(p_, numberEnd, v);
        if (ec == std::errc() && ptr == numberEnd) {
            isInteger = true;
            integer = v;
            number = static_cast<double>(v);
            p_ = numberEnd;
            return true;
        }
    }
    double d = 0.0;
    auto [ptr, ec] = echo::FromChars(p_, numberEnd, d);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow has no finite value and is refused.
        bool tiny = false;
        for (const char* s = p_; s < numberEnd; ++s) {
            if (*s == 'e' || *s == 'E') {
                tiny = s + 1 < numberEnd && s[1] == '-';
                break;
            }
        }
        if (!tiny) return Fail("number out of range");
        d = (*p_ == '-') ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != numberEnd) {
        return Fail("malformed number");
    }
    number = d;
    p_ = numberEnd;
    return true;
}

bool Reader::ReadDouble(double& value) {
    bool isInteger = false;
    std::int64_t integer = 0;
    return ReadNumber(isInteger, integer, value);
}

bool Reader::ReadFloat(float& value) {
    // Whitespace is skipped here so that start marks the number itself. ReadDouble moves p_ past
    // it, and a range error should still point at its first character.
    SkipWs();
    const char* start = p_;
    double d = 0.0;
    if (!ReadDouble(d)) return false;
    // Numbers up to half a float step above FLT_MAX still round to it; beyond that there is no
    // finite float (and the conversion would be undefined).
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    double magnitude = std::fabs(d);
    // FLT_MAX is 2^128 - 2^104, so the limit is 2^128 - 2^103, the midpoint to the next step. The
    // midpoint itself is refused.
    if (magnitude >= limit) return FailAt(start, "number out of range");
    value = magnitude > static_cast<double>(FLT_MAX) ? std::copysign(FLT_MAX, static_cast<float>(d > 0 ? 1 : -1))
                                                     : static_cast<float>(d);
    return true;
}

bool Reader::ReadBool(bool& value) {
    SkipWs();
    std::size_t left = Remaining();
    // The length test keeps memcmp inside the text. What follows the word is not looked at:
    // "truex" leaves p_ on the x for the next read to judge.
    if (left >= 4 && std::memcmp(p_, "true", 4) == 0) {
        p_ += 4;
        value = true;
        return true;
    }
    if (left >= 5 && std::memcmp(p_, "false", 5) == 0) {
        p_ += 5;
        value = false;
        return true;
    }
    return Fail(left == 0 ? "unexpected end of text" : "expected true or false");
}

bool Reader::ReadNull() {
    SkipWs();
    if (Remaining() >= 4 && std::memcmp(p_, "null", 4) == 0) {
        p_ += 4;
        return true;
    }
    return Fail(Remaining() == 0 ? "unexpected end of text" : "expected null");
}

// Reads one escape at p_ (the backslash), appending its text to out when given.
bool Reader::ReadEscape(std::string* out) {
    if (p_ + 1 >= end_) return Fail("unterminated text");
    char e = p_[1];
    char simple = 0;
    switch (e) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            break;
        default:
            return Fail("invalid escape in text");
    }
    if (simple) {
        if (out) out->push_back(simple);
        p_ += 2;
        return true;
    }
    auto hex4 = [&](const char* at, std::uint32_t& cp) {
        if (end_ - at < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            int h = HexDigit(at[i]);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(h);
        }
        return true;
    };
    std::uint32_t cp = 0;
    if (!hex4(p_ + 2, cp)) return Fail("invalid \\u escape in text");
    const char* next = p_ + 6;
    // A low surrogate is valid only as the second half of a pair, and the branch below consumes it
    // there. One met first is therefore unpaired.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("unpaired surrogate in \\u escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        // The length test comes first so that the six bytes of the second escape can be read.
        if (end_ - next < 6 || next[0] != '\\' || next[1] != 'u' || !hex4(next + 2, low) || low < 0xDC00 ||
            low > 0xDFFF) {
            return Fail("unpaired surrogate in \\u escape");
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        next += 6;
    }
    if (out) AppendUtf8(*out, cp);
    p_ = next;
    return true;
}

// Copies the plain bytes at p (those kPlain marks, up to 16 of them and never past end) to d, which
// has room for 16, and returns how many there were: fewer than 16 when a byte that needs a look
// (a quote, a backslash, a control character, a byte of a UTF-8 sequence) or the end comes first.
// The sixteen-byte step is what makes a long text full of short runs between escapes (a JSON
// record carried in a text) cheap.
ECHO_JSON_HOT std::size_t Reader::CopyPlain(const char* p, const char* end, char* d) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        // Signed: bytes of 0x80 and above are negative, so "below a space" takes them too.
        const __m128i look =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(look));
        return mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    std::size_t n = 0;
    while (n < 16 && p + n < end && kPlain[static_cast<unsigned char>(p[n])]) {
        d[n] = p[n];
        ++n;
    }
    return n;
}

bool Reader::ScanStringSlow(const char* start, std::string* out, std::string_view* view) {
    // Escaped keys are decoded into scratch_; texts go straight to out.
    std::string* sink = out;
    if (!sink && view) {
        scratch_.clear();
        sink = &scratch_;
    }
    if (!sink) return SkipStringRest();
    if (!DecodeStringRest(start, *sink)) return false;
    if (view) *view = *sink;
    return true;
}

// Decodes the rest of a text whose plain start [start, p_) was passed over, appending it to sink.
// The text is written through a pointer into room made ahead (doubling), not byte by byte through
// the string, and sink is cut to what was written before returning. Everything the loop touches
// is a local: stores through a char pointer would otherwise make the compiler reload members.
bool Reader::DecodeStringRest(const char* start, std::string& sink) {
    sink.append(start, p_);
    std::size_t used = sink.size();
    sink.resize(used + std::min<std::size_t>(Remaining(), 1024) + 32);
    char* out = sink.data();
    std::size_t room = sink.size();
    const char* p = p_;
    const char* const end = end_;
    auto stop = [&](std::string_view what) {
        sink.resize(used);
        p_ = p;
        return Fail(what);
    };
    for (;;) {
        // Room for a sixteen-byte step and what follows it (at most a 4-byte UTF-8 sequence).
        if (room - used < 32) {
            sink.resize(std::max(room * 2, used + 32));
            out = sink.data();
            room = sink.size();
        }
        const std::size_t plain = CopyPlain(p, end, out + used);
        p += plain;
        used += plain;
        if (plain == 16) continue;
        if (p >= end) return stop("unterminated text");
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            // Quotes and backslashes (a JSON text held in a text) are most escapes by far.
            if (p + 1 < end && (p[1] == '"' || p[1] == '\\')) {
                out[used++] = p[1];
                p += 2;
                continue;
            }
            sink.resize(used);
            p_ = p;
            if (!ReadEscape(&sink)) return false;
            used = sink.size();
            out = sink.data();
            room = sink.size();
            p = p_;
            continue;
        }
        if (c == '"') {
            sink.resize(used);
            p_ = p + 1;
            return true;
        }
        if (c < 0x20) return stop("control character in text (must be escaped)");
        const std::size_t n = Utf8SequenceLength(p, end);
        if (n == 0) return stop("invalid UTF-8 in text");
        std::memcpy(out + used, p, n);
        used += n;
        p += n;
    }
}

// Validates the rest of a text at p_ without keeping it.
bool Reader::SkipStringRest() {
    for (;;) {
        while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ >= end_) return Fail("unterminated text");
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c == '\\') {
            if (p_ + 1 < end_ && (p_[1] == '"' || p_[1] == '\\')) {
                p_ += 2;
            } else if (!ReadEscape(nullptr)) {
                return false;
            }
            continue;
        }
        if (c < 0x20) return Fail("control character in text (must be escaped)");
        const std::size_t n = Utf8SequenceLength(p_, end_);
        if (n == 0) return Fail("invalid UTF-8 in text");
        p_ += n;
    }
}

// Passes over one value of any kind while still checking its syntax, so bad text inside an ignored
// field is reported. depth counts the containers around the value.
bool Reader::SkipValue(int depth) {
    SkipWs();
    if (p_ >= end_) return Fail("unexpected end of text");
    switch (*p_) {
        case '"':
            return ScanString(nullptr, nullptr);
        case '{': {
            if (!CheckDepth(depth + 1)) return false;
            ++p_;
            // Empty containers are settled before the loop, which insists on a member each time
            // round. A ']' found where an element is due thus fails as "expected a value".
            if (TryTake('}')) return true;
            bool more = true;
            while (more) {
                SkipWs();
                if (!ScanString(nullptr, nullptr) || !Consume(':') || !SkipValue(depth + 1)) return false;
                if (!NextOrClose('}', more)) return false;
            }
            return true;
        }
        case '[': {
            if (!CheckDepth(depth + 1)) return false;
            ++p_;
            if (TryTake(']')) return true;
            bool more = true;
            while (more) {
                if (!SkipValue(depth + 1) || !NextOrClose(']', more)) return false;
            }
            return true;
        }
        case 't': {
            bool b = false;
            return ReadBool(b);
        }
        case 'f': {
            bool b = false;
            return ReadBool(b);
        }
        case 'n':
            return ReadNull();
        default: {
            const char* numberEnd = nullptr;
            bool integral = false;
            if (*p_ != '-' && !IsDigit(*p_)) return Fail("expected a value");
            if (!ScanNumber(numberEnd, integral)) return false;
            // An integer of up to 18 characters is below 10^18 and surely finite, so it needs no
            // conversion. p_ has not moved yet, which lets ReadDouble read longer or fractional
            // numbers from their start.
            if (!integral || numberEnd - p_ > 18) {
                // A skipped number must still be a finite double, as Parse would demand.
                double d = 0.0;
                return ReadDouble(d);
            }
            p_ = numberEnd;
            return true;
        }
    }
}

}  // namespace echo::json
