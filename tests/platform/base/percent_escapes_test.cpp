/*
 * Runs a table of texts through PercentDecoded and compares the decoded bytes, or the refusal of a
 * broken escape.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/base/percent_escapes.h"

namespace echo {
namespace {

TEST(PercentEscapes, DecodeEscapesAndRefuseBrokenOnes) {
    struct Case {
        std::string text;
        PlusSign plus;
        // nullopt means refused, which differs from the empty string that "" decodes to.
        std::optional<std::string> want;
    };
    // Only a raw plus becomes a space under kSpace: "a+b%2B" gives "a b+", the escaped one staying
    // a plus.
    const Case cases[] = {
        {"Level1.json", PlusSign::kItself, "Level1.json"},
        {"a%20b%2Fc", PlusSign::kItself, "a b/c"},
        {"nl%0aname", PlusSign::kItself, std::string("nl\nname")},
        {"%e2%80%8B", PlusSign::kItself, "\xe2\x80\x8b"},
        {"a+b", PlusSign::kItself, "a+b"},
        {"a+b%2B", PlusSign::kSpace, "a b+"},
        {"%00", PlusSign::kItself, std::string(1, '\0')},
        {"", PlusSign::kItself, ""},
        {"%", PlusSign::kItself, std::nullopt},
        {"ab%4", PlusSign::kItself, std::nullopt},
        {"%g1", PlusSign::kItself, std::nullopt},
        {"%1x", PlusSign::kSpace, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentDecoded(c.text, c.plus), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace echo
