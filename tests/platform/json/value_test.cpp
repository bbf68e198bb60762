/*
 * Checks the JSON tree: Parse turns text into a Value, accessors read it, Set and Push build one
 * by hand, and Write turns it back into text. Successful parses are inspected node by node, while
 * failed ones are judged by their message, which opens with the line and column. The nesting limit
 * is tested on both sides of kMaxDepth. Round trips then tie parser and writer together, and a
 * last test covers values that JSON itself can't express.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/json/value.h"

namespace echo::json {
namespace {

TEST(JsonValue, ParsesEveryKindAndKeepsKeyOrder) {
    auto parsed = Parse(R"( {"z":1,"a":[true,false,null],"m":"t\u00e9xt","n":-2.5,"big":12345678901234} )");
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Value& v = *parsed;
    ASSERT_TRUE(v.IsObject());
    ASSERT_EQ(v.Size(), 5u);
    std::vector<std::string> keys;
    for (const Member& m : v.Members()) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "n", "big"}));
    EXPECT_TRUE(v.Find("z")->IsInteger());
    EXPECT_EQ(v.Find("z")->AsInt64(), 1);
    EXPECT_EQ(v.Find("big")->AsInt64(), 12345678901234);
    const Value& a = *v.Find("a");
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_TRUE(a[0].AsBool());
    EXPECT_FALSE(a[1].AsBool());
    EXPECT_TRUE(a[2].IsNull());
    EXPECT_EQ(v.Find("m")->AsString(), "t\xC3\xA9xt");
    EXPECT_FALSE(v.Find("n")->IsInteger());
    EXPECT_DOUBLE_EQ(v.Find("n")->AsDouble(), -2.5);
    EXPECT_EQ(v.Find("missing"), nullptr);
    // Looking up a key in an array gives null, just as a missing key in an object does.
    EXPECT_EQ(a.Find("z"), nullptr);
}

// A number counts as an integer when its value is whole and fits in 64 signed bits, however it is
// spelled. So 1.0 and 1e3 qualify, while 9223372036854775808, one past the maximum, and 1e300 do
// not.
TEST(JsonValue, IntegerKinds) {
    struct Case {
        const char* text;
        bool integer;
    };
    const Case cases[] = {
        {"0", true},
        {"-0", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"1.0", true},
        {"1e3", true},
        {"-1.5", false},
        {"1e300", false},
    };
    for (const Case& c : cases) {
        auto v = Parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(v->IsInteger(), c.integer) << c.text;
    }
    EXPECT_TRUE(Value(3.0).IsInteger());
    EXPECT_FALSE(Value(3.5).IsInteger());
    // Conversion drops the fraction toward zero; rounding down would give -4.
    EXPECT_EQ(Value(-3.9).AsInt64(), -3);
}

TEST(JsonValue, RejectsMalformedTextWithLineAndColumn) {
    struct Case {
        std::string text;
        const char* where;  // expected start of the message
    };
    // The column is where the problem shows, not always where the token starts: 01 is reported at
    // its start, but 1. at column 3, where a digit is due. A repeated key is reported at its
    // value: in {"a":1,"a":2} the second value stands at column 12.
    const Case cases[] = {
        {"", "line 1, column 1: unexpected end of text"},
        {"{", "line 1, column 2"},
        {"{\"a\":1,}", "line 1, column 8"},
        {"[1,2,]", "line 1, column 6"},
        {"[1 2]", "line 1, column 4"},
        {"{\"a\" 1}", "line 1, column 6"},
        {"{a:1}", "line 1, column 2"},
        {"01", "line 1, column 1"},
        {"1.", "line 1, column 3"},
        {".5", "line 1, column 1"},
        {"+1", "line 1, column 1"},
        {"1e", "line 1, column 3"},
        {"NaN", "line 1, column 1"},
        {"tru", "line 1, column 1"},
        {"nul", "line 1, column 1"},
        {"\"abc", "line 1, column"},
        {"\"a\tb\"", "line 1, column 3"},
        {"\"\\x\"", "line 1, column 2"},
        {"\"\\u12G4\"", "line 1, column 2"},
        {"\"\\ud800\"", "line 1, column 2"},
        {"\"\\udc00\"", "line 1, column 2"},
        {"\"\xC0\xAF\"", "line 1, column 2"},          // overlong '/'
        {"\"\xED\xA0\x80\"", "line 1, column 2"},      // encoded surrogate
        {"\"\xF4\x90\x80\x80\"", "line 1, column 2"},  // above U+10FFFF
        {"\"\xE2\x82\"", "line 1, column 2"},          // cut short
        {"\xEF\xBB\xBF{}", "line 1, column 1"},        // byte-order mark
        {"{} x", "line 1, column 4: unexpected text after the value"},
        {"[1]\n\n  ]", "line 3, column 3"},
        {"{\"a\":1,\"a\":2}", "line 1, column 12: repeated key"},
        {"1e400", "line 1, column 1: number out of range"},
        {"// c\n1", "line 1, column 1"},
        {std::string("[1,\0]", 5), "line 1, column 4"},
    };
    for (const Case& c : cases) {
        auto v = Parse(c.text);
        ASSERT_FALSE(v.ok()) << c.text;
        EXPECT_EQ(v.error().message.rfind(c.where, 0), 0u) << c.text << " -> " << v.error().message;
    }
}

TEST(JsonValue, HostileNestingFailsInsteadOfOverflowingTheStack) {
    // The brackets are never closed, so the depth error has to come before the end of the text is
    // reached.
    std::string deep(100000, '[');
    auto v = Parse(deep);
    ASSERT_FALSE(v.ok());
    EXPECT_NE(v.error().message.find("nesting too deep"), std::string::npos);

    // Exactly kMaxDepth levels are accepted and one more is refused, which pins the limit itself.
    std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
    EXPECT_TRUE(Parse(ok).ok());
    std::string over = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
    EXPECT_FALSE(Parse(over).ok());
}

TEST(JsonValue, ManyRepeatedKeysAreFoundInLargeObjects) {
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // Repeats the fourth of 40 keys at the very end, so comparing only neighbouring keys would
    // miss it.
    text += "\"k3\":0}";
    auto v = Parse(text);
    ASSERT_FALSE(v.ok());
    EXPECT_NE(v.error().message.find("repeated key \"k3\""), std::string::npos);
}

TEST(JsonValue, DecodesEscapesAndSurrogatePairs) {
    // The last two escapes form one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
    // takes four bytes in UTF-8. Encoding each half separately would give invalid text.
    auto v = Parse(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\ud83d\ude00")");
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(v->AsString(), "\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(JsonValue, WritesCompactAndPretty) {
    Value v = Value::Object();
    v.Set("name", "Level1").Set("count", 3).Set("scale", 0.1).Set("on", true).Set("none", Value());
    Value list = Value::Array();
    list.Push(1).Push("a\"b");
    v.Set("list", list);
    v.Set("empty", Value::Object());
    EXPECT_EQ(Write(v),
              R"({"name":"Level1","count":3,"scale":0.1,"on":true,"none":null,"list":[1,"a\"b"],"empty":{}})");
    // Pretty output indents by two spaces per level and puts each item on its own line, but an
    // empty object stays {}.
    EXPECT_EQ(Write(v, true),
              "{\n  \"name\": \"Level1\",\n  \"count\": 3,\n  \"scale\": 0.1,\n  \"on\": true,\n  "
              "\"none\": null,\n"
              "  \"list\": [\n    1,\n    \"a\\\"b\"\n  ],\n  \"empty\": {}\n}");
    // Setting an existing key replaces its value, so the size stays at 7 instead of growing to 8.
    v.Set("count", 4);
    EXPECT_EQ(v.Find("count")->AsInt64(), 4);
    EXPECT_EQ(v.Size(), 7u);
}

TEST(JsonValue, WriteThenParseGivesTheSameTree) {
    const char* text = R"({"a":[1,-2.25,1e+300,"\u0001\u001f\u007f"],"b":{"c":{}},"d":[],"e":"\u00fc"})";
    auto v = Parse(text);
    ASSERT_TRUE(v.ok()) << v.error().message;
    // Both layouts must read back to an equal tree, so the added whitespace may not change any
    // value.
    for (bool pretty : {false, true}) {
        auto again = Parse(Write(*v, pretty));
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(*again, *v);
    }
}

TEST(JsonValue, NonFiniteAndBadUtf8AreWrittenAsValidJson) {
    Value v = Value::Array();
    // JSON has no infinity, so null is written instead, and the stray byte becomes U+FFFD, the
    // bytes EF BF BD. The literal is split because b is a hex digit and would otherwise be read as
    // part of the \xFF escape.
    v.Push(std::numeric_limits<double>::infinity())
        .Push(std::string("a\xFF"
                          "b"));
    EXPECT_EQ(Write(v),
              "[null,\"a\xEF\xBF\xBD"
              "b\"]");
}

}  // namespace
}  // namespace echo::json
