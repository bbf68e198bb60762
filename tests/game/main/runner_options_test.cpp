/*
 * Feeds argument lists to the option parser in-process and checks the resulting fields, or the
 * error text when a list is refused. Parse lets a test write its arguments as a braced list,
 * without the program name, and returns the parser's result unchanged. Successful cases pin the
 * defaults as well as the values read, because callers that leave an option out depend on them.
 * The last test goes through refusals in a table, one bad combination or value per row.
 */
#include "game/main/runner_options.h"

#include <gtest/gtest.h>

namespace echo::game {
namespace {

// The views point at string literals, which live for the whole program, so nothing can dangle
// after the call.
Result<RunnerOptions> Parse(std::vector<std::string_view> args) {
    return ParseRunnerArgs(args);
}

// An option takes its value from the next word or after '='. Repeating --scene-dir adds a folder
// and keeps the order given, here a and then b, even with mixed spellings.
TEST(RunnerOptions, ReadsEveryOptionInBothSpellings) {
    auto options =
        Parse({"--headless", "--scene", "Level1", "--frames=120", "--frame-dt", "0.02", "--input", "run.input",
               "--data-dir=/tmp/d", "--scene-dir", "a", "--scene-dir=b", "--trace-player", "0.5"});
    ASSERT_TRUE(options) << options.error().message;
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->scene, "Level1");
    EXPECT_EQ(options->frames, 120);
    // Frames and seconds exclude each other, so giving one leaves the other unset instead of
    // filling it with a derived value.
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
    // Asking for help succeeds without any other option.
    EXPECT_TRUE(Parse({"--help"})->help);
    EXPECT_TRUE(Parse({"--frames", "x", "-h"}).ok() == false);  // a bad value fails even with help
}

TEST(RunnerOptions, WithoutASceneTheGameStartsAtItsFirstScreen) {
    // An empty command line and a bare --headless must both fall back to the same scene.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{}, std::vector<std::string_view>{"--headless"}}) {
        auto options = Parse(args);
        ASSERT_TRUE(options) << options.error().message;
        EXPECT_EQ(options->scene, "PreInit");
    }
    auto listed = Parse({"--headless", "--level-list", "tests/fixtures/levels.json"});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->levelList, "tests/fixtures/levels.json");
    // As the last word, the option has no value to take, and that is an error.
    EXPECT_FALSE(Parse({"--level-list"}));
}

TEST(RunnerOptions, ReadsTheWindowAndScreenshotOptions) {
    // With neither --headless nor --screenshot the options describe a window, and the size falls
    // back to 1280 by 720.
    auto windowed = Parse({"--scene", "DevCourse"});
    ASSERT_TRUE(windowed) << windowed.error().message;
    EXPECT_FALSE(windowed->headless);
    EXPECT_EQ(windowed->width, 1280);
    EXPECT_EQ(windowed->height, 720);
    EXPECT_TRUE(windowed->screenshot.empty());

    auto shot = Parse(
        {"--scene", "DevCourse", "--screenshot", "out.png", "--at=2.5", "--input", "run.input", "--size", "390x844"});
    ASSERT_TRUE(shot) << shot.error().message;
    EXPECT_EQ(shot->screenshot, "out.png");
    // The time is optional, so it is dereferenced here; the parser demands it whenever a
    // screenshot is asked for.
    EXPECT_DOUBLE_EQ(*shot->at, 2.5);
    EXPECT_EQ(shot->width, 390);
    EXPECT_EQ(shot->height, 844);
    EXPECT_EQ(shot->inputFile, "run.input");
    // Zero is a valid moment and must not be mistaken for a missing --at; the table below shows
    // that -1 is refused.
    EXPECT_DOUBLE_EQ(Parse({"--scene", "A", "--screenshot", "a.png", "--at", "0"})->at.value(), 0.0);
}

TEST(RunnerOptions, ReadsTheSeedAndTheSendGhostCommand) {
    // Without --seed the value is a fixed constant, not one drawn from the clock, so two plain
    // runs start from the same seed.
    EXPECT_EQ(Parse({"--headless", "--scene", "A"})->seed, 20240101u);
    EXPECT_EQ(Parse({"--headless", "--scene", "A", "--seed=7"})->seed, 7u);
    auto send = Parse({"--send-ghost", "DevCourse", "--data-dir", "d"});
    ASSERT_TRUE(send) << send.error().message;
    EXPECT_EQ(send->sendGhost, "DevCourse");  // no --scene needed
    EXPECT_EQ(send->dataDir, "d");
}

// Several rows sit on an edge. 4294967296 is 2^32, one more than a 32-bit unsigned seed can hold.
// "12x" starts with a valid number but has a leftover letter, and "nan" can parse as a
// floating-point value yet is no usable duration. A frame step of 0.5 is refused as well as 0, so
// the step has an upper limit too.
TEST(RunnerOptions, RejectsBadOptionsWithAReason) {
    struct Case {
        std::vector<std::string_view> args;
        // A fragment that must occur in the error message, not the full text, so the wording
        // around it may change.
        const char* reason;
    } cases[] = {
        {{"--scene", "Menu", "--screenshot", "a.png"}, "--screenshot needs --at"},
        {{"--scene", "Menu", "--at", "2"}, "--at goes with --screenshot"},
        {{"--headless", "--scene", "Menu", "--screenshot", "a.png", "--at", "2"}, "leave out --headless"},
        {{"--scene", "Menu", "--screenshot", "a.png", "--at", "2", "--frames", "9"}, "leave out --frames"},
        {{"--scene", "Menu", "--screenshot", "a.png", "--at", "-1"}, "--at"},
        {{"--scene", "Menu", "--size", "1280"}, "--size"},
        {{"--scene", "Menu", "--size", "0x720"}, "--size"},
        {{"--scene", "Menu", "--size", "1280x9000"}, "--size"},
        {{"--scene", "Menu", "--size", "wide"}, "--size"},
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
        {{"--headless", "--scene", "Menu", "--seed", "-1"}, "--seed"},
        {{"--headless", "--scene", "Menu", "--seed", "4294967296"}, "--seed"},
        {{"--send-ghost", "DevCourse", "--scene", "Menu"}, "--send-ghost LEVEL runs alone"},
    };
    for (const Case& c : cases) {
        auto options = Parse(c.args);
        // This has to stop the test on an accepted list, because the next line reads the error,
        // which exists only after a refusal.
        ASSERT_FALSE(options) << c.reason;
        EXPECT_NE(options.error().message.find(c.reason), std::string::npos) << options.error().message;
    }
}

}  // namespace
}  // namespace echo::game
