/*
 * Runs the portable number reader and writer beside std::from_chars and std::to_chars and compares
 * what they return. The standard library is the reference, so the tables hold only inputs and the
 * build needs its floating-point forms. Each input goes through double and then float, and values
 * are compared as bits through BitCast, which the last test checks against known patterns.
 */
#include "platform/base/char_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/base/bit_cast.h"

namespace echo {
namespace {

// The C-library forms stand in for the standard ones where a standard library lacks them (the
// web build's), so each is held to what the standard one does with the same text or value.

TEST(CharConv, ReadingMatchesTheStandardForm) {
    // Several texts are ones where strtod and from_chars differ: from_chars refuses "+1" and " 1",
    // and reads "0x10" as 0, stopping at the x. In "2.5e" the exponent has no digits, so reading
    // stops after "2.5".
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "3.25",
                           "-17.5e-3",
                           "1e5",
                           "1E+5",
                           "2.5e",
                           "7.",
                           ".5",
                           "1e400",
                           "1e-400",
                           "inf",
                           "-Infinity",
                           "nan",
                           "12abc",
                           "",
                           "-",
                           "+1",
                           " 1",
                           "0x10",
                           "1.0e+2x",
                           "4.9e-324",
                           "1.7976931348623157e308",
                           "123456789012345678901234567890"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const char* end = text + std::strlen(text);
        // from_chars leaves the value untouched when nothing matches, so for "" or "-" both must
        // still hold -99.
        double want = -99.0, got = -99.0;
        const auto a = std::from_chars(text, end, want);
        const auto b = detail::PortableFromChars(text, end, got);
        EXPECT_EQ(a.ec, b.ec);
        EXPECT_EQ(a.ptr - text, b.ptr - text);
        // NaN never equals itself and its payload bits may differ, so only its kind is checked.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
            EXPECT_EQ(BitCast<std::uint64_t>(want), BitCast<std::uint64_t>(got));
        }
        // Float is read from the text again because its range is smaller: 1.7976931348623157e308
        // fits a double but not a float.
        float wantF = -99.0f, gotF = -99.0f;
        const auto c = std::from_chars(text, end, wantF);
        const auto d = detail::PortableFromChars(text, end, gotF);
        EXPECT_EQ(c.ec, d.ec);
        EXPECT_EQ(c.ptr - text, d.ptr - text);
        if (!std::isnan(wantF)) {
            EXPECT_EQ(BitCast<std::uint32_t>(wantF), BitCast<std::uint32_t>(gotF));
        }
    }
}

TEST(CharConv, WritingGivesTheStandardShortestText) {
    // The shortest form picks fixed or scientific by length, and fixed on a tie: 1e20 becomes
    // "1e+20", while 0.001 and "1e-03" are both five characters, so it stays "0.001".
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             100.0,
                             1e20,
                             1e21,
                             123456.0,
                             0.1,
                             0.001,
                             1.5e-7,
                             -2.75,
                             1.0 / 3,
                             5e-324,
                             1.7976931348623157e308,
                             1e16,
                             12345678901234567.0,
                             0.30000000000000004,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        char want[64], got[64];
        const auto a = std::to_chars(want, want + sizeof want, v);
        const auto b = detail::PortableToChars(got, got + sizeof got, v);
        // to_chars writes no ending null, so the text is cut at the returned pointer.
        EXPECT_EQ(std::string_view(want, static_cast<std::size_t>(a.ptr - want)),
                  std::string_view(got, static_cast<std::size_t>(b.ptr - got)));
        // The shortest text depends on the type: a third needs about half as many digits as a
        // float.
        const float f = static_cast<float>(v);
        const auto c = std::to_chars(want, want + sizeof want, f);
        const auto d = detail::PortableToChars(got, got + sizeof got, f);
        EXPECT_EQ(std::string_view(want, static_cast<std::size_t>(c.ptr - want)),
                  std::string_view(got, static_cast<std::size_t>(d.ptr - got)));
    }
    // "3.25" needs four characters, one more than the buffer has.
    char small[3];
    EXPECT_EQ(detail::PortableToChars(small, small + sizeof small, 3.25).ec, std::errc::value_too_large);
}

TEST(CharConv, BitCastKeepsTheBits) {
    // 1.0f has sign 0, exponent 127 and an empty fraction: 127 << 23 = 0x3f800000. Setting the top
    // bit gives -1.
    EXPECT_EQ(BitCast<std::uint32_t>(1.0f), 0x3f800000u);
    EXPECT_EQ(BitCast<float>(0xbf800000u), -1.0f);
}

}  // namespace
}  // namespace echo
