#pragma once
// A strict pull reader over JSON text: the record reader and Parse both walk text with it.
// Every byte it passes is validated (grammar, escapes, UTF-8), also inside values it skips.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

// Hot reader steps are forced inline: they run once per key and value of long sample lists.
#if defined(__GNUC__)
#define ECHO_JSON_HOT __attribute__((always_inline)) inline
#else
#define ECHO_JSON_HOT inline
#endif

namespace echo::json {

/// Length of the well-formed UTF-8 sequence starting at p (RFC 3629: no overlong forms, no
/// surrogates, nothing above U+10FFFF), or 0 when there is none; p < end.
std::size_t Utf8SequenceLength(const char* p, const char* end);

/// Walks one JSON text; the first failure stops it and is kept with its position.
class Reader {
public:
    /// Reads text, which must outlive the reader.
    explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    /// Records the first failure at the current position; always returns false.
    bool Fail(std::string_view what);
    /// Records the first failure at byte offset at; always returns false.
    bool FailAt(const char* at, std::string_view what);
    /// True once a failure was recorded.
    bool Failed() const { return failed_; }
    /// After a failure, names the field or index the failure happened in (innermost first).
    void NoteField(std::string_view name);
    /// After a failure, names the array index the failure happened in.
    void NoteIndex(std::size_t index);
    /// The recorded failure as "line L, column C: what (at path)".
    Error MakeError() const;

    /// Skips JSON white space (space, tab, line feed, carriage return).
    ECHO_JSON_HOT void SkipWs() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    /// Skips white space and returns the next byte without taking it, or '\0' at the end.
    ECHO_JSON_HOT char Peek() {
        SkipWs();
        return p_ < end_ ? *p_ : '\0';
    }
    /// Skips white space and takes c, or fails with "expected 'c'".
    ECHO_JSON_HOT bool Consume(char c) {
        SkipWs();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return FailExpected(c);
    }
    /// Skips white space and takes c when it comes next; false (and no failure) otherwise.
    ECHO_JSON_HOT bool TryTake(char c) {
        SkipWs();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    /// After an item: takes ',' (more = true) or close (more = false), else fails.
    ECHO_JSON_HOT bool NextOrClose(char close, bool& more) {
        SkipWs();
        if (p_ < end_) {
            if (*p_ == ',') {
                ++p_;
                more = true;
                return true;
            }
            if (*p_ == close) {
                ++p_;
                more = false;
                return true;
            }
        }
        return FailSeparator(close);
    }
    /// Succeeds when only white space is left.
    bool ExpectEnd();

    /// Reads an integer written without fraction or exponent, within [lo, hi].
    ECHO_JSON_HOT bool ReadInt(std::int64_t& value, std::int64_t lo, std::int64_t hi) {
        SkipWs();
        const char* s = p_;
        bool negative = false;
        if (s < end_ && *s == '-') {
            negative = true;
            ++s;
        }
        const char* digits = s;
        std::uint64_t magnitude = 0;
        while (s < end_ && static_cast<unsigned char>(*s - '0') < 10) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
            ++s;
        }
        std::size_t count = static_cast<std::size_t>(s - digits);
        if (count == 0 || count > 19 || (*digits == '0' && count > 1) ||
            (s < end_ && (*s == '.' || *s == 'e' || *s == 'E'))) {
            return IntFault(digits, count, s);
        }
        std::int64_t v;
        if (negative) {
            if (magnitude > (std::uint64_t{1} << 63)) return FailAt(p_, "integer out of range");
            v = magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
        } else {
            if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return FailAt(p_, "integer out of range");
            v = static_cast<std::int64_t>(magnitude);
        }
        if (v < lo || v > hi) return FailAt(p_, "integer out of range");
        p_ = s;
        value = v;
        return true;
    }
    /// Reads any JSON number as a double; fails when it is beyond the double range.
    bool ReadDouble(double& value);
    /// Reads any JSON number as a float; fails when it is beyond the float range.
    bool ReadFloat(float& value);
    /// Reads any JSON number: isInteger is set when it has no fraction or exponent and fits int64
    /// (then integer holds it); number always holds the value as a double.
    bool ReadNumber(bool& isInteger, std::int64_t& integer, double& number);
    /// Reads true or false.
    bool ReadBool(bool& value);
    /// Reads null.
    bool ReadNull();
    /// Reads a text into out (replacing its content).
    ECHO_JSON_HOT bool ReadString(std::string& out) {
        out.clear();
        SkipWs();
        return ScanString(&out, nullptr);
    }
    /// Reads an object key and the ':' after it; key stays valid until the next key is read.
    ECHO_JSON_HOT bool ReadKey(std::string_view& key) {
        SkipWs();
        if (!ScanString(nullptr, &key)) return false;
        return Consume(':');
    }
    /// Takes "name": (no escapes, no space before the colon) when it comes next; false (and no
    /// failure, nothing taken) otherwise. name is plain printable ASCII.
    ECHO_JSON_HOT bool TryTakeKey(std::string_view name) {
        SkipWs();
        const std::size_t n = name.size();
        if (static_cast<std::size_t>(end_ - p_) < n + 3 || p_[0] != '"' || p_[n + 1] != '"' || p_[n + 2] != ':' ||
            std::memcmp(p_ + 1, name.data(), n) != 0) {
            return false;
        }
        p_ += n + 3;
        return true;
    }
    /// Validates and passes over one value; depth is the nesting level of the value.
    bool SkipValue(int depth);
    /// Fails with "nesting too deep" when depth exceeds the limit.
    bool CheckDepth(int depth);

    /// Bytes consumed so far.
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }
    /// Bytes not yet consumed.
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }

private:
    // Reads a string at p_; stores the decoded text in out, or a view in view (into the text,
    // or into scratch_ when it holds escapes), or only validates when both are null.
    ECHO_JSON_HOT bool ScanString(std::string* out, std::string_view* view) {
        if (p_ >= end_ || *p_ != '"') return FailExpected('"');
        ++p_;
        const char* start = p_;
        while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
        if (p_ < end_ && *p_ == '"') {
            if (out) out->append(start, p_);
            if (view) *view = std::string_view(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return true;
        }
        return ScanStringSlow(start, out, view);
    }
    bool ScanStringSlow(const char* start, std::string* out, std::string_view* view);
    bool DecodeStringRest(const char* start, std::string& sink);
    bool SkipStringRest();
    static std::size_t CopyPlain(const char* p, const char* end, char* d);
    bool ReadEscape(std::string* out);
    bool IntFault(const char* digits, std::size_t count, const char* after);
    bool FailExpected(char c);
    bool FailSeparator(char close);
    bool ScanNumber(const char*& numberEnd, bool& integral);

    // Bytes that may appear inside a text without further work: printable ASCII except '"' and '\'.
    static const bool kPlain[256];

    const char* begin_;
    const char* p_;
    const char* end_;
    bool failed_ = false;
    std::size_t errorOffset_ = 0;
    std::string errorWhat_;
    std::vector<std::string> errorPath_;
    std::string scratch_;
};

}  // namespace echo::json
