#include <gtest/gtest.h>

#include <string>

#include "platform/net/http_request.h"

namespace echo {
namespace {

// Both clients keep headers as name and value without what surrounds them on the wire: curl hands
// over whole lines, the browser's unpacking keeps the blank after the colon and the line end.
TEST(HttpHeaderText, LosesBlanksAndLineEndsAroundItOnly) {
    struct Case {
        std::string raw;
        std::string want;
    };
    const Case cases[] = {
        {"application/json", "application/json"},
        {" application/x-echo-ghost-pack\r\n", "application/x-echo-ghost-pack"},
        {"\tgzip \r", "gzip"},
        {"text/html; charset=utf-8", "text/html; charset=utf-8"},
        {"a  b", "a  b"},
        {" \r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimHeaderText(c.raw), c.want) << '"' << c.raw << '"';
}

}  // namespace
}  // namespace echo
