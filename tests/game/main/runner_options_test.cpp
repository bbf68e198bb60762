#include "game/main/runner_options.h"

#include <gtest/gtest.h>

namespace echo::game {
namespace {

Result<RunnerOptions> Parse(std::vector<std::string_view> args) {
    return ParseRunnerArgs(args);
}

TEST(RunnerOptions, ReadsEveryOptionInBothSpellings) {
    auto options = Parse({"--headless", "--scene", "Level1", "--frames=120", "--frame-dt", "0.02",
                          "--input", "run.input", "--data-dir=/tmp/d", "--scene-dir", "a",
                          "--scene-dir=b", "--trace-player", "0.5"});
    ASSERT_TRUE(options) << options.error().message;
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->scene, "Level1");
    EXPECT_EQ(options->frames, 120);
    EXPECT_FALSE(options->seconds);
    EXPECT_DOUBLE_EQ(options->frameDt, 0.02);
    EXPECT_EQ(options->inputFile, "run.input");
    EXPECT_EQ(options->dataDir, "/tmp/d");
    EXPECT_EQ(options->sceneDirs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(options->tracePlayer, 0.5);
}

TEST(RunnerOptions, DefaultsToSixteenMillisecondFrames) {
    auto options = Parse({"--headless", "--scene", "Menu", "--seconds", "2.5"});
    ASSERT_TRUE(options);
    EXPECT_DOUBLE_EQ(options->frameDt, 0.016);
    EXPECT_DOUBLE_EQ(*options->seconds, 2.5);
    EXPECT_TRUE(Parse({"--help"})->help);
    EXPECT_TRUE(Parse({"--frames", "x", "-h"}).ok() == false);  // a bad value fails even with help
}

TEST(RunnerOptions, RejectsBadOptionsWithAReason) {
    struct Case {
        std::vector<std::string_view> args;
        const char* reason;
    } cases[] = {
        {{"--headless"}, "--scene"},
        {{"--scene", "Menu"}, "--headless"},
        {{"--headless", "--scene"}, "needs a value"},
        {{"--headless", "--scene="}, "needs a value"},
        {{"--headless", "--scene", "Menu", "--bogus"}, "unknown option --bogus"},
        {{"--headless", "--scene", "Menu", "extra"}, "unexpected argument"},
        {{"--headless", "--scene", "Menu", "--frames", "0"}, "--frames"},
        {{"--headless", "--scene", "Menu", "--frames", "12x"}, "--frames"},
        {{"--headless", "--scene", "Menu", "--seconds", "-1"}, "--seconds"},
        {{"--headless", "--scene", "Menu", "--seconds", "nan"}, "--seconds"},
        {{"--headless", "--scene", "Menu", "--frame-dt", "0.5"}, "--frame-dt"},
        {{"--headless", "--scene", "Menu", "--frame-dt", "0"}, "--frame-dt"},
        {{"--headless", "--scene", "Menu", "--frames", "3", "--seconds", "1"}, "exclude"},
        {{"--headless", "--scene", "Menu", "--trace-player", "0"}, "--trace-player"},
        {{"--headless", "--scene", "Menu", "--trace-player", "often"}, "--trace-player"},
    };
    for (const Case& c : cases) {
        auto options = Parse(c.args);
        ASSERT_FALSE(options) << c.reason;
        EXPECT_NE(options.error().message.find(c.reason), std::string::npos)
            << options.error().message;
    }
}

}  // namespace
}  // namespace echo::game
