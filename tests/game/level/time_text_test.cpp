#include "game/level/time_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace echo::game {
namespace {

TickDuration Ms(int64_t ms) {
    return TickDuration(ms * 10'000);
}

TEST(RunTimeText, FormsTruncateEachField) {
    struct Case {
        TickDuration duration;
        const char* text;
    } cases[] = {
        {TickDuration(0), "00:00.000"},
        {Ms(65'042), "01:05.042"},
        {TickDuration(12'349'000), "00:01.234"},               // 1.2349 s: milliseconds truncate to 234
        {TickDuration(3600LL * 10'000'000 - 1), "59:59.999"},  // just under an hour keeps the short form
        {Ms(3'600'000), "01:00:00.000"},
        {Ms(3'725'500), "01:02:05.500"},
        {Ms(25LL * 3'600'000 + 61'001), "01:01:01.001"},  // days are not shown
        {Ms(-5'042), "-00:05.042"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatRunTime(c.duration), c.text) << c.text;
}

TEST(RunTimeText, SecondsRoundToNearestMillisecondHalvesAway) {
    struct Case {
        double seconds;
        int64_t ms;
    } cases[] = {
        {65.0421f, 65'042},
        {3725.5f, 3'725'500},
        {0.0, 0},
        {1.9996, 2'000},
        // Exact binary halves of a millisecond go away from zero (not to the even neighbour).
        {0.0625, 63},
        {0.1875, 188},
        {-0.0625, -63},
        {0.0005, 1},
        {-0.0005, -1},
    };
    for (const Case& c : cases) {
        auto d = SecondsToDuration(c.seconds);
        ASSERT_TRUE(d) << c.seconds;
        EXPECT_EQ(d->count(), c.ms * 10'000) << c.seconds;
    }
    EXPECT_FALSE(SecondsToDuration(std::nan("")));
    EXPECT_FALSE(SecondsToDuration(INFINITY));
    EXPECT_FALSE(SecondsToDuration(1e12));
}

TEST(RunTimeText, ParsesInvariantDurationText) {
    struct Case {
        const char* text;
        int64_t ticks;
    } cases[] = {
        {"00:01:05.0420000", 650'420'000},
        {"00:01:05", 650'000'000},
        {"00:01", 600'000'000},  // hh:mm
        {"01:02:03.5", 37'235'000'000},
        {"1.00:00:00", 864'000'000'000},
        {"3", 3 * 864'000'000'000},  // a lone number counts days
        {"-00:00:01.25", -12'500'000},
        {"+00:00:01", 10'000'000},
        {"  00:00:02.0000001 ", 20'000'001},
        {"23:59:59.9999999", 863'999'999'999},
    };
    for (const Case& c : cases) {
        auto d = ParseDurationText(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->count(), c.ticks) << c.text;
    }
}

TEST(RunTimeText, RejectsMalformedDurationText) {
    const char* bad[] = {
        "",           "abc",    "00:01:05.", "00:01:05.12345678", "24:00:00",     "00:60:00", "00:00:60", "00:01:05x",
        "--00:00:01", "00::05", "1.2",       "99999999.00:00:00", "00:01:05,042", "٠٠:٠١:٠٥", "0:0:0:0"};
    for (const char* text : bad) EXPECT_FALSE(ParseDurationText(text)) << text;
}

TEST(RunTimeText, TargetComparisonByMinutesThenSeconds) {
    struct Case {
        const char* current;
        const char* target;
        bool reached;
    } cases[] = {
        {"00:00.000", "00:00.000", true},  // the default target is reached at once
        {"00:29.999", "00:30.000", false},
        {"00:30.000", "00:30.000", true},   // equal counts
        {"01:00.000", "00:30.000", true},   // more minutes
        {"00:45.000", "01:30.000", false},  // fewer minutes, whatever the seconds
        {"01:05.042", "01:05.041", true},
        {"01:00:00.000", "59:59.999", true},  // the hour form counts its hours as minutes
        {"01:00:00.000", "75:00.000", false},
        {"00:05.000", "00:05", true},        // a target without milliseconds
        {"-00:05.000", "00:00.000", false},  // a clock moved back never passes a target
        // An unreadable target is never reached: the run keeps its time star.
        {"10:00.000", "", false},
        {"10:00.000", "1:30", true},
        {"10:00.000", "ab:cd.efg", false},
        {"10:00.000", "00.30:000", false},
        {"10:00.000", "5", false},
        {"10:00.000", "00:30.000.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRunTimeReached(c.current, c.target), c.reached) << c.current << " vs " << c.target;
}

TEST(RunTimeText, ReadsFieldsOfEachForm) {
    auto shortForm = ParseRunTimeText("01:05.042");
    ASSERT_TRUE(shortForm);
    EXPECT_EQ(shortForm->minutes, 1);
    EXPECT_DOUBLE_EQ(shortForm->seconds, 5.042);
    auto hourForm = ParseRunTimeText("02:03:04.500");
    ASSERT_TRUE(hourForm);
    EXPECT_EQ(hourForm->minutes, 123);
    EXPECT_DOUBLE_EQ(hourForm->seconds, 4.5);
    EXPECT_FALSE(ParseRunTimeText("1234567890123456:00.000"));  // too long to be a time
}

}  // namespace
}  // namespace echo::game
