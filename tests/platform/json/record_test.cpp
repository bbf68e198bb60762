/*
 * Structs declared with ECHO_JSON_RECORD are turned into JSON text by ToJson and read back by
 * FromJson or FromJsonInto, and the tests check both directions. Inner and Sample serve the tests
 * of exact output, round trips, escapes and error messages. Pos and Track serve the later ones,
 * which feed randomly edited text to the reader, with the tree parser's Parse as a second opinion,
 * and bound the memory an array keeps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/record.h"
#include "platform/json/value.h"

namespace echo::json::test {

struct Inner {
    std::int32_t a = 0;
    std::string s;
    friend bool operator==(const Inner&, const Inner&) = default;
};
// The list decides which members are written and in what order, and each member's name is its key
// in the text.
ECHO_JSON_RECORD(Inner, a, s)

struct Sample {
    // Defaults other than zero or empty make it visible whether a key missing from the text left
    // its member alone.
    std::string text = "dflt";
    std::int32_t i32 = 7;
    std::int64_t i64 = 0;
    float f = 0.0f;
    double d = 0.0;
    bool b = false;
    std::vector<Inner> list;
    std::vector<std::string> names;
    Inner one;
    friend bool operator==(const Sample&, const Sample&) = default;
};
ECHO_JSON_RECORD(Sample, text, i32, i64, f, d, b, list, names, one)

namespace {

TEST(JsonRecord, WritesCompactTextInDeclaredOrder) {
    Sample s;
    s.text = "hi";
    // 2147483648 does not fit in a 32-bit int, so the minimum is reached by subtraction.
    s.i32 = -2147483647 - 1;
    // This is 2^53 + 1, which a double cannot hold: a number passed through one would come out
    // ending in 992.
    s.i64 = 9007199254740993;
    // The text must be 0.1, the shortest digits that give back this float. Widened to a double
    // first, it would print as 0.10000000149011612.
    s.f = 0.1f;
    s.d = 0.1;
    s.b = true;
    s.list = {{1, "x"}, {-2, ""}};
    s.names = {"a", "b"};
    s.one = {3, "y"};
    EXPECT_EQ(ToJson(s), R"({"text":"hi","i32":-2147483648,"i64":9007199254740993,"f":0.1,"d":0.1,"b":true,)"
                         R"("list":[{"a":1,"s":"x"},{"a":-2,"s":""}],"names":["a","b"],"one":{"a":3,"s":"y"}})");
    Sample empty;
    // Members still at their defaults are written too, and a zero float or double appears as a
    // plain 0.
    EXPECT_EQ(ToJson(empty),
              R"({"text":"dflt","i32":7,"i64":0,"f":0,"d":0,"b":false,"list":[],"names":[],"one":{"a":0,"s":""}})");
}

TEST(JsonRecord, RoundTripsEveryFieldType) {
    Sample s;
    s.text = "t";
    s.i64 = INT64_MIN;
    s.f = 123.456f;
    s.d = 2.0 / 3.0;
    s.b = true;
    s.list = {{5, "\xE2\x82\xAC"}};
    s.names = {"", "z"};
    auto back = FromJson<Sample>(ToJson(s));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, s);
}

TEST(JsonRecord, EscapesRoundTrip) {
    Inner in;
    in.s = "q\" b\\ \b\f\n\r\t \x01\x1f / \xC3\xBC \xF0\x9F\x98\x80 ";
    // The NUL is added separately because assigning from a literal stops at the first one.
    in.s.push_back('\0');
    std::string text = ToJson(in);
    EXPECT_EQ(text, std::string(R"({"a":0,"s":"q\" b\\ \b\f\n\r\t \u0001\u001f / )") +
                        "\xC3\xBC \xF0\x9F\x98\x80 \\u0000\"}");
    auto back = FromJson<Inner>(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->s, in.s);
}

// Texts are decoded sixteen bytes at a time: each kind of byte that needs a look lands on every
// place of such a step, in texts short and long (past the first room made for them), and a whole
// record carried in a text (as an upload carries its ghost) comes back byte for byte.
TEST(JsonRecord, TextsDecodeWhereverTheirEscapesFall) {
    // The first four are escaped by the writer. The slash, DEL and the two- to four-byte UTF-8
    // characters are not.
    const std::string looks[] = {"\"", "\\", "\n", "\x01", "/", "\x7F", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (size_t length : {0u, 15u, 16u, 17u, 40u, 1500u, 5000u}) {
        for (const std::string& look : looks) {
            for (size_t at = 0; at <= 33 && at <= length; ++at) {
                Inner in;
                // The leading quote is written as two bytes, so with at = 14 the look starts 16
                // bytes into the written text. The a's and b's together always number length, so
                // moving the look does not change the size.
                in.s = "\"" + std::string(at, 'a') + look + std::string(length - at, 'b') + look;
                auto back = FromJson<Inner>(ToJson(in));
                ASSERT_TRUE(back.ok()) << back.error().message;
                ASSERT_EQ(back->s, in.s) << "length " << length << " at " << at;
            }
        }
    }
    Sample record;
    for (int i = 0; i < 700; ++i) record.list.push_back({i * 31 - 4000, i % 5 == 0 ? "\xC3\xBC\"q\"" : ""});
    Inner carrier;
    // The carried text is itself JSON, so its quotes and backslashes are escaped a second time.
    carrier.s = ToJson(record);
    auto back = FromJson<Inner>(ToJson(carrier));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->s, carrier.s);
}

// A fault after some escapes is found and placed at its own byte, wherever it falls.
TEST(JsonRecord, TextFaultsAfterEscapesNameTheirColumn) {
    struct Case {
        std::string bad;
        const char* what;
    };
    const Case cases[] = {
        {"\x01", "control character"}, {"\xFF", "invalid UTF-8"}, {"\xE2\x82", "invalid UTF-8"},
        {"\\q", "invalid escape"},     {"", "unterminated text"},
    };
    for (const Case& c : cases) {
        for (size_t at = 0; at <= 40; ++at) {
            // The two escapes at the front make the decoded text shorter than its source, so a
            // column counted in decoded bytes would be wrong.
            const std::string prefix = R"({"a":1,"s":"\"x\\)" + std::string(at, 'a');
            const std::string text = prefix + c.bad + (c.bad.empty() ? "" : "b\"}");
            auto r = FromJson<Inner>(text);
            ASSERT_FALSE(r.ok()) << text;
            EXPECT_NE(r.error().message.find(c.what), std::string::npos) << r.error().message;
            // Columns count bytes from 1 and point at the first faulty one. The prefix is 17 bytes
            // when at is 0, so the fault is at column 18. An unterminated text is reported just
            // past its last byte.
            const size_t column = c.bad.empty() ? text.size() + 1 : prefix.size() + 1;
            // rfind with position 0 tests only the start of the message, and the colon keeps
            // column 5 from matching column 58.
            EXPECT_EQ(r.error().message.rfind("line 1, column " + std::to_string(column) + ":", 0), 0u)
                << at << ": " << r.error().message;
        }
    }
}

TEST(JsonRecord, ReadsKeysByNameSkipsUnknownAndKeepsDefaults) {
    // Unknown keys appear at the top level and inside "one", with nested values to skip, and the
    // known keys come out of declared order.
    auto r = FromJson<Sample>(
        R"( { "one" : {"s":"y","zz":[{"deep":[1,2,{"k":null}]}]}, "extra":{"x":[true,false,-1.5e-3]},
             "i32":5, "names":["n"], "more":"\u00e9" } )");
    ASSERT_TRUE(r.ok()) << r.error().message;
    Sample expected;
    expected.i32 = 5;
    expected.names = {"n"};
    expected.one = {0, "y"};
    EXPECT_EQ(*r, expected);
    EXPECT_EQ(r->text, "dflt");
}

TEST(JsonRecord, RejectsMalformedAndMistypedInputWithNoPartialResult) {
    struct Case {
        std::string text;
        const char* what;  // part of the expected message
    };
    // The integer cases lie one past each limit. 1e39 is too large for a float though not for a
    // double, and 1e400 is too large for both. The thousand brackets are balanced, so only their
    // depth can be refused. \xC0\x80 is an overlong form of NUL, which UTF-8 forbids.
    const Case cases[] = {
        {"", "unexpected end of text"},
        {"[]", "expected an object"},
        {R"({"i32":1.5})", "not a fraction or exponent"},
        {R"({"i32":1e3})", "not a fraction or exponent"},
        {R"({"i32":2147483648})", "integer out of range"},
        {R"({"i32":-2147483649})", "integer out of range"},
        {R"({"i64":9223372036854775808})", "integer out of range"},
        {R"({"i64":123456789012345678901})", "integer out of range"},
        {R"({"i32":01})", "leading zero"},
        {R"({"i32":-})", "malformed number"},
        {R"({"i32":"5"})", "expected an integer"},
        {R"({"i32":null})", "expected an integer"},
        {R"({"text":5})", "expected a text"},
        {R"({"b":1})", "expected true or false"},
        {R"({"f":1e39})", "number out of range"},
        {R"({"d":1e400})", "number out of range"},
        {R"({"list":{}})", "expected an array"},
        {R"({"list":[1]})", "expected an object"},
        {R"({"list":[{"a":1},]})", "expected an object"},
        {R"({"names":["a" "b"]})", "expected ',' or ']'"},
        {R"({"one":[]})", "expected an object"},
        {R"({"i32":1,"i32":2})", "repeated key \"i32\""},
        {R"({"i32":1,})", "expected a text"},
        {R"({"i32":1} {})", "unexpected text after the value"},
        {R"({"i32":1)", "unexpected end of text"},
        {"{\"text\":\"a\nb\"}", "control character"},
        {"{\"text\":\"\xFF\"}", "invalid UTF-8"},
        // Undeclared keys are validated as strictly as declared ones.
        {R"({"x":[1,,2],"i32":1})", "expected a value"},
        {R"({"x":[1 2],"i32":1})", "expected ',' or ']'"},
        {R"({"x":{"a" 1}})", "expected ':'"},
        {R"({"x":tru})", "expected true or false"},
        {R"({"x":"\q"})", "invalid escape"},
        {R"({"x":01})", "leading zero"},
        {R"({"x":1.})", "digit expected"},
        {R"({"x":1e999})", "number out of range"},
        {"{\"x\":\"\xC0\x80\"}", "invalid UTF-8"},
        {R"({"x":"\ud800"})", "unpaired surrogate"},
        {"{\"x\":" + std::string(1000, '[') + std::string(1000, ']') + "}", "nesting too deep"},
        {"{\"x\xFF\":1}", "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        Sample out;
        // The target is filled beforehand to show that a failure leaves it alone, even when a
        // valid member came first: {"i32":1,"i32":2} must still leave i32 at 7.
        out.text = "kept";
        Result<void> r = FromJsonInto(c.text, out);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message.find(c.what), std::string::npos) << c.text << " -> " << r.error().message;
        EXPECT_EQ(r.error().message.rfind("line ", 0), 0u) << r.error().message;
        EXPECT_EQ(out.text, "kept") << c.text;
        EXPECT_EQ(out.i32, 7) << c.text;
    }
}

TEST(JsonRecord, ErrorNamesLineColumnAndField) {
    auto r = FromJson<Sample>("{\"list\":[{\"a\":1},\n{\"a\":1.5}]}");
    ASSERT_FALSE(r.ok());
    // The newline restarts the column count, and {"a": takes five bytes, so the number starts at
    // column 6. Array positions in the path count from 0.
    EXPECT_EQ(r.error().message, "line 2, column 6: expected an integer, not a fraction or exponent (at list[1].a)");
}

TEST(JsonRecord, EscapedKeysMatchDeclaredNames) {
    auto r = FromJson<Inner>(R"({"\u0061":4,"\u0073":"v"})");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->a, 4);
    EXPECT_EQ(r->s, "v");
}

TEST(JsonRecord, LongArraysReadBackWhole) {
    Sample s;
    for (int i = 0; i < 5000; ++i) s.list.push_back({i * 37 - 9000, i % 7 == 0 ? "seven" : ""});
    s.names.assign(300, "nick");
    auto back = FromJson<Sample>(ToJson(s));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, s);
}

TEST(JsonRecord, FloatsAreShortestRoundTrip) {
    // The list includes 2^24 and the largest finite float, and the comparisons below are exact,
    // with no tolerance.
    const float fs[] = {0.1f, 1.0f / 3.0f, 16777216.0f, -1e-30f, 3.4028235e38f};
    for (float f : fs) {
        Sample s;
        s.f = f;
        s.d = static_cast<double>(f) / 3.0;
        auto back = FromJson<Sample>(ToJson(s));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_EQ(back->f, s.f);
        EXPECT_EQ(back->d, s.d);
    }
    Sample s;
    s.f = 2.5f;
    s.d = 1e21;
    EXPECT_NE(ToJson(s).find(R"("f":2.5,"d":1e+21)"), std::string::npos);
}

}  // namespace
}  // namespace echo::json::test

namespace echo::json::test {
namespace {

struct Pos {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
ECHO_JSON_RECORD(Pos, x, y)
struct Track {
    std::string name;
    std::vector<Pos> moves;
};
ECHO_JSON_RECORD(Track, name, moves)

// Byte mutations of a valid text: the record reader never crashes, and whatever it accepts is
// well-formed JSON by the tree parser's judgement too (it never lets malformed text through).
TEST(JsonRecord, MutatedTextsNeverSlipThrough) {
    // Edits can land in declared members, in the undeclared "skip" value, in escapes or in the
    // surrogate pair.
    const std::string base =
        R"({"name":"a\u00e9\"b","skip":{"k":[1,-2.5e3,true,null,"\ud83d\ude00"]},"moves":[{"x":1,"y":-2},{"x":30,"y":4}]})";
    const char alphabet[] = "{}[]\",:\\u0123456789-+.eE tfnrl\x01\xC3\xA9\xFF";
    // A fixed seed gives the same edits on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the remainders are taken.
        return seed >> 8;
    };
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = base;
        int edits = 1 + static_cast<int>(next() % 3);
        for (int e = 0; e < edits; ++e) {
            // The size is read again for each edit because the one before may have changed it.
            // Three erasures at most cannot empty the base text, so the remainder is never taken
            // by zero.
            std::size_t at = next() % text.size();
            // The subtraction leaves out the literal's closing NUL.
            char c = alphabet[next() % (sizeof alphabet - 1)];
            switch (next() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    text.erase(at, 1);
                    break;
            }
        }
        auto record = FromJson<Track>(text);
        // The check runs one way only: the record reader may refuse valid JSON, such as a text
        // where a number is declared.
        if (record.ok()) {
            ++accepted;
            EXPECT_TRUE(Parse(text).ok()) << text;
        }
    }
    // Without an accepted text the check in the loop would never have run, and the test would pass
    // for nothing.
    EXPECT_GT(accepted, 0);
}

TEST(JsonRecord, ShortItemsBeforeALongOneLeaveNoSpareRoom) {
    // Eight items of two bytes precede one of over 100000. Room guessed from the bytes left and
    // the size of the items so far would run to tens of thousands of places.
    std::string text = R"({"moves":[{},{},{},{},{},{},{},{},{"x":1,"pad":")" + std::string(100000, 'p') + R"("}]})";
    auto track = FromJson<Track>(text);
    ASSERT_TRUE(track.ok()) << track.error().message;
    EXPECT_EQ(track->moves.size(), 9u);
    // Nine items may leave some room from ordinary growth, such as 16 places after doubling, but
    // not room in proportion to the text.
    EXPECT_LE(track->moves.capacity(), 40u);
}

}  // namespace
}  // namespace echo::json::test
