/*
 * Grows the output buffer and appends floating-point numbers and quoted text to it. buffer_.size()
 * is the room available and size_ the bytes really written, so each append takes a pointer from
 * Grow, writes through it and then advances size_. String looks each byte up in a table built at
 * compile time to choose between copying, escaping and checking for UTF-8.
 */
#include "platform/json/writer.h"

#include <cmath>

#include "platform/base/char_conv.h"
#include "platform/json/reader.h"

namespace echo::json {
namespace {

// What a byte needs when written inside a text: 0 nothing, 1 a short escape, 2 \u00XX,
// 3 a UTF-8 check.
constexpr unsigned char ByteClass(unsigned c) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') return 1;
    if (c < 0x20) return 2;
    if (c >= 0x80) return 3;
    return 0;
}

struct ByteClasses {
    unsigned char table[256];
    constexpr ByteClasses() : table() {
        for (unsigned c = 0; c < 256; ++c) table[c] = ByteClass(c);
    }
};
constexpr ByteClasses kClasses;

}  // namespace

// Doubling keeps reallocations rare over many small appends, while want wins for one large
// request: a full 256-byte buffer asked for 1544 more goes to 1800, not 512. The resize can move
// the text, so pointers from an earlier Grow must not be used afterwards.
void Writer::GrowSlow(std::size_t n) {
    std::size_t want = size_ + n;
    std::size_t next = buffer_.size() * 2;
    if (next < 256) next = 256;
    if (next < want) next = want;
    buffer_.resize(next);
}

void Writer::Float(float v) {
    // JSON has no NaN or infinity, so null takes their place.
    if (!std::isfinite(v)) return Null();
    char* w = Grow(32);
    size_ += static_cast<std::size_t>(echo::ToChars(w, w + 32, v).ptr - w);
}

void Writer::Double(double v) {
    if (!std::isfinite(v)) return Null();
    char* w = Grow(32);
    size_ += static_cast<std::size_t>(echo::ToChars(w, w + 32, v).ptr - w);
}

void Writer::String(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    Char('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        // Room for a chunk of up to 256 input bytes plus one UTF-8 sequence crossing its end,
        // each byte at worst becoming \u00XX (6 bytes).
        const char* chunkEnd = end - p > 256 ? p + 256 : end;
        char* w = Grow(static_cast<std::size_t>(chunkEnd - p) * 6 + 8);
        char* start = w;
        while (p < chunkEnd) {
            // Where char is signed, bytes from 0x80 up would otherwise give a negative table
            // index.
            unsigned char c = static_cast<unsigned char>(*p);
            switch (kClasses.table[c]) {
                case 0:
                    *w++ = *p++;
                    break;
                case 1: {
                    *w++ = '\\';
                    switch (c) {
                        case '"':
                            *w++ = '"';
                            break;
                        case '\\':
                            *w++ = '\\';
                            break;
                        case '\b':
                            *w++ = 'b';
                            break;
                        case '\f':
                            *w++ = 'f';
                            break;
                        case '\n':
                            *w++ = 'n';
                            break;
                        case '\r':
                            *w++ = 'r';
                            break;
                        default:
                            *w++ = 't';
                            break;
                    }
                    ++p;
                    break;
                }
                case 2: {
                    std::memcpy(w, "\\u00", 4);
                    w[4] = kHex[c >> 4];
                    w[5] = kHex[c & 0xF];
                    w += 6;
                    ++p;
                    break;
                }
                default: {
                    std::size_t n = Utf8SequenceLength(p, end);
                    // The limit is end, not chunkEnd, so a sequence crossing the chunk boundary is
                    // copied whole and the next chunk starts after it. A length of 0 consumes one
                    // byte, and checking resumes at the next.
                    if (n == 0) {
                        std::memcpy(w, "\xEF\xBF\xBD", 3);  // U+FFFD for a byte that is not UTF-8
                        w += 3;
                        ++p;
                    } else {
                        std::memcpy(w, p, n);
                        w += n;
                        p += n;
                    }
                    break;
                }
            }
        }
        size_ += static_cast<std::size_t>(w - start);
    }
    Char('"');
}

}  // namespace echo::json
