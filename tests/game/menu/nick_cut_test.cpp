// The nickname's 16-unit cut: whole characters only, counted in UTF-16 code units.

#include "game/menu/nick_cut.h"

#include <gtest/gtest.h>

namespace echo::game {
namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

TEST(NickCut, KeepsWholeCharactersWithinSixteenUnits) {
    const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600: two units, four bytes
    const std::string e = "\xC3\xA9";             // é: one unit, two bytes
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"short", "Runner", "Runner"},
        {"seventeen letters", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {"exactly sixteen", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"a surrogate pair across the cut", "ABCDEFGHIJKLMNO" + grin, "ABCDEFGHIJKLMNO"},
        {"a surrogate pair ending at the cut", "ABCDEFGHIJKLMN" + grin + "Z", "ABCDEFGHIJKLMN" + grin},
        {"two-byte letters count one each", Repeat(e, 17), Repeat(e, 16)},
        {"a broken byte is one unit", std::string(15, 'a') + "\xFF" + "b", std::string(15, 'a') + "\xFF"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutToTextUnits(c.in), c.out);
    }
}

}  // namespace
}  // namespace echo::game
