#pragma once
// Appends JSON tokens to a growing text: the record writer and Write both build text with it.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace echo::json {

/// Builds one JSON text; tokens are appended as given, nothing is checked but text encoding.
class Writer {
public:
    /// Appends one byte.
    void Char(char c) {
        *Grow(1) = c;
        ++size_;
    }
    /// Appends bytes as they are.
    void Raw(std::string_view s) {
        std::memcpy(Grow(s.size()), s.data(), s.size());
        size_ += s.size();
    }
    /// Appends an object key and its ':', preceded by ',' unless first; name needs no escapes.
    void Key(std::string_view name, bool first) {
        char* w = Grow(name.size() + 4);
        char* start = w;
        if (!first) *w++ = ',';
        *w++ = '"';
        std::memcpy(w, name.data(), name.size());
        w += name.size();
        *w++ = '"';
        *w++ = ':';
        size_ += static_cast<std::size_t>(w - start);
    }
    /// Appends an integer without fraction or exponent.
    void Int(std::int64_t v) {
        char* w = Grow(20);
        size_ += static_cast<std::size_t>(std::to_chars(w, w + 20, v).ptr - w);
    }
    /// Appends the shortest text that reads back as the same float; null when not finite.
    void Float(float v);
    /// Appends the shortest text that reads back as the same double; null when not finite.
    void Double(double v);
    /// Appends true or false.
    void Bool(bool v) { Raw(v ? std::string_view("true") : std::string_view("false")); }
    /// Appends null.
    void Null() { Raw("null"); }
    /// Appends a quoted text with \" \\ \b \f \n \r \t and \u00XX escapes; other UTF-8 as it is,
    /// invalid UTF-8 replaced by U+FFFD so the output always reads back.
    void String(std::string_view s);
    /// Makes room for n more bytes ahead of time.
    void Reserve(std::size_t n) { Grow(n); }
    /// Bytes written so far.
    std::size_t Size() const { return size_; }
    /// Hands over the text; the writer is empty afterwards.
    std::string Take() {
        buffer_.resize(size_);
        size_ = 0;
        return std::move(buffer_);
    }

private:
    // Makes room for n more bytes and returns where they go.
    char* Grow(std::size_t n) {
        if (buffer_.size() - size_ < n) GrowSlow(n);
        return buffer_.data() + size_;
    }
    void GrowSlow(std::size_t n);

    std::string buffer_;
    std::size_t size_ = 0;
};

}  // namespace echo::json
