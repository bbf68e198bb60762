/*
 * Runs the level timer on a controlled clock and checks the shown time, the one-time loss of the
 * time star and the conversions between seconds and text. The timer waits at zero until the first
 * movement input, then shows the time since that instant and compares it with the level's target
 * text. Once the target is reached, timerReached keeps the star from being taken again. Stopping
 * makes the rendered time zero but keeps the start instant, which is why continuing counts the
 * pause and a retry needs a new first input.
 */
#include "game/level/time_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/scene_file.h"
#include "tests/game/level/timer_world.h"

namespace echo::game {
namespace {

using test::TimerWorld;

constexpr const char* kTargetPassed = "Hedef süre geçti!";
constexpr const char* kFirstInput = "TimeManager First Input";

// The check also runs while the timer is stopped: the waiting time of zero equals the target of
// zero, and equal counts as reached. The following 20 frames show that the loss is not repeated.
TEST_F(TimerWorld, DefaultTargetLosesTheStarInTheFirstFrameBeforeAnyInput) {
    Load("00:00.000");
    Frames(1);
    EXPECT_EQ(log.Count(kTargetPassed), 1);
    EXPECT_EQ(Stars()->collectedStars, 0);
    EXPECT_EQ(StarText(), "0");
    EXPECT_TRUE(Timer()->timerReached);
    EXPECT_TRUE(Timer()->stopTimer);
    EXPECT_EQ(TimeText(), "00:00.000");
    EXPECT_FALSE(log.Has(kFirstInput));
    Frames(20);
    EXPECT_EQ(log.Count(kTargetPassed), 1);
    EXPECT_EQ(Stars()->collectedStars, 0);
}

TEST_F(TimerWorld, WaitsShowingZeroThenStartsAtTheFirstHeldDirection) {
    Load("10:00.000");
    HoldKey(Key::Space, true);  // jump alone is not a first input
    Frames(5);
    EXPECT_TRUE(Timer()->stopTimer);
    EXPECT_EQ(TimeText(), "00:00.000");
    EXPECT_FALSE(log.Has(kFirstInput));
    EXPECT_EQ(Stars()->collectedStars, 1);

    HoldKey(Key::W, true);
    Frames(1);
    EXPECT_EQ(log.Count(kFirstInput), 1);
    EXPECT_FALSE(Timer()->stopTimer);
    EXPECT_EQ(TimeText(), "00:00.000");  // started in this very frame
    Frames(10);
    EXPECT_EQ(TimeText(), "00:00.160");
    // Ticks are 100 ns, so one 16 ms frame is 160,000 of them and ten frames give the 160 ms
    // shown. The starting frame itself adds nothing.
    EXPECT_EQ(Timer()->Diff().count(), 10 * 160'000);
    EXPECT_EQ(log.Count(kFirstInput), 1);  // holding on raises nothing more
}

// The seconds only matter when the minutes are equal: 45 s does not reach 01:30 although 45 is
// more than 30, while 01:00 passes 00:30 with its seconds at 0.
TEST_F(TimerWorld, TargetIsReachedByMinutesThenSecondsEqualCounting) {
    struct Case {
        const char* target;
        double elapsed;
        const char* shown;
        bool reached;
    } cases[] = {
        {"00:30.000", 29.999, "00:29.999", false},    {"00:30.000", 30.0, "00:30.000", true},
        {"00:30.000", 60.0, "01:00.000", true},       {"01:30.000", 45.0, "00:45.000", false},
        {"75:00.000", 3725.5, "01:02:05.500", false},  // the hour form compares its 62 minutes
        {"59:00.000", 3600.0, "01:00:00.000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " after " + c.shown);
        // Each case loads a fresh level with its star back at 1, but the log is shared, so an
        // earlier case's message must be cleared before counting.
        log.Clear();
        Load(c.target);
        FirstInput();
        RunUntil(c.elapsed);
        EXPECT_EQ(TimeText(), c.shown);
        EXPECT_EQ(Timer()->timerReached, c.reached);
        EXPECT_EQ(log.Count(kTargetPassed), c.reached ? 1 : 0);
        EXPECT_EQ(Stars()->collectedStars, c.reached ? 0 : 1);
    }
}

TEST_F(TimerWorld, StarIsTakenOnceHoweverLongTheRunGoes) {
    Load("00:30.000");
    FirstInput();
    RunUntil(29.999);
    EXPECT_FALSE(Timer()->timerReached);
    // A single 1 ms frame takes the run from 29.999 to exactly 30.000, so the loss is tied to the
    // first frame in which the times are equal.
    clock.SetFrameSeconds(0.001);
    Frames(1);
    EXPECT_EQ(TimeText(), "00:30.000");
    EXPECT_EQ(log.Count(kTargetPassed), 1);
    clock.SetFrameSeconds(0.016);
    Frames(50);
    RunUntil(1000.0);
    EXPECT_EQ(log.Count(kTargetPassed), 1);
    EXPECT_EQ(Stars()->collectedStars, 0);
    EXPECT_EQ(Stars()->StarGuiRefreshes(), 2);  // once when first active, once for the loss
}

TEST_F(TimerWorld, StopFreezesTheDisplayAndContinueKeepsTheStartInstant) {
    Load("00:05.000");
    FirstInput();
    RunUntil(2.0);
    EXPECT_EQ(TimeText(), "00:02.000");

    // Stopping separates the label, which keeps its last text, from RenderTime, which returns
    // zero. The target check uses the latter, so a paused run cannot lose its star.
    Timer()->StopTimer();
    clock.Advance(10.0);
    Frames(2);
    EXPECT_EQ(TimeText(), "00:02.000");             // the last value shown stays
    EXPECT_EQ(Timer()->RenderTime(), "00:00.000");  // and the check compares zero
    EXPECT_FALSE(Timer()->timerReached);

    Timer()->ContinueTimer();
    Frames(1);
    // 2 s, then 10 s and three frames while stopped: the dead time is part of the run.
    EXPECT_EQ(TimeText(), "00:12.048");
    EXPECT_TRUE(Timer()->timerReached);
}

TEST_F(TimerWorld, RetriedRunWaitsAtZeroAndStartsAgainFromZero) {
    Load("00:05.000");
    FirstInput();
    RunUntil(6.0);
    ASSERT_TRUE(Timer()->timerReached);

    // What a retry does: re-arm the first input, reset the star and the timer, refresh the text.
    Inputs()->firstInput = false;
    Stars()->collectedStars = 1;
    Timer()->timerReached = false;
    // The timer has to be stopped before the text is refreshed: stopping leaves the old time on
    // the label, and the refresh shows zero only because RenderTime already returns it.
    Timer()->StopTimer();
    Timer()->RefreshUITextTime();
    Frames(30);
    EXPECT_EQ(TimeText(), "00:00.000");
    EXPECT_FALSE(Timer()->timerReached);
    EXPECT_EQ(Stars()->collectedStars, 1);

    FirstInput();
    // Clearing firstInput is what lets the message, and with it a new start instant, come a second
    // time.
    EXPECT_EQ(log.Count(kFirstInput), 2);
    EXPECT_EQ(Timer()->Diff().count(), 0);
    RunUntil(4.0);
    EXPECT_EQ(TimeText(), "00:04.000");
    EXPECT_FALSE(Timer()->timerReached);
}

TEST_F(TimerWorld, ResetTimerZeroesTheElapsedTime) {
    Load("10:00.000");
    FirstInput();
    RunUntil(65.042);
    // Seconds() is the seconds field of 1 min 5.042 s, not the total; Diff() holds the whole
    // 65.042 s in ticks.
    EXPECT_EQ(Timer()->Seconds(), 5);
    EXPECT_EQ(Timer()->Diff().count(), 650'420'000);
    Timer()->ResetTimer();
    EXPECT_EQ(Timer()->Diff().count(), 0);
    EXPECT_EQ(Timer()->RenderTime(), "00:00.000");
}

TEST_F(TimerWorld, UnreadableTargetKeepsTheStarAndWarnsOnce) {
    // The seconds contain the letter O in place of a zero, so the text cannot be read as a time.
    Load("1:3O.000");
    FirstInput();
    RunUntil(3600.0);
    Frames(10);
    EXPECT_FALSE(Timer()->timerReached);
    EXPECT_EQ(Stars()->collectedStars, 1);
    int warnings = 0;
    // Counts only warnings that quote the target, so the result shows that the check running every
    // frame reports it once.
    for (const LogLine& line : log.Lines())
        warnings += line.level == LogLevel::Warning && line.text.find("1:3O.000") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(TimerWorld, WithoutLevelSettingsTheTimerSwitchesItselfOff) {
    // The scene has a timer and its label but no LevelSettings. The label starts as "--", so the
    // zero time found at the end proves that the timer wrote to it before switching its object
    // off.
    Scene& bare = world.CreateScene("NoSettings");
    auto loaded = LoadSceneText(world, bare, R"({"objects": [
        {"name": "TimeText", "components": [{"type": "TextLabel", "fields": {"text": "--"}}]},
        {"name": "Timer", "components": [{"type": "TimeManager", "fields": {"UITextTime": "TimeText"}}]}
    ]})",
                                "NoSettings.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    HoldKey(Key::W, true);
    Frames(3);
    EXPECT_TRUE(log.Has("level settings not found for TimeManager"));
    Object* timer = bare.FindByPath("Timer");
    EXPECT_FALSE(timer->ActiveSelf());
    EXPECT_EQ(bare.FindByPath("TimeText")->GetComponent<TextLabel>()->text, "00:00.000");
    EXPECT_FALSE(log.Has(kTargetPassed));
}

// 59.9996 s rounds to 60,000 ms before it is split into fields, so it carries into the minutes as
// 01:00.000. 0.0625 s is exactly 62.5 ms and goes up to 63. 90061 s is 25 h 1 min 1 s, of which
// the day is dropped.
TEST(TimeManagerConversions, FloatTimeSpanRoundsOnceToTheMillisecond) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {65.0421f, "01:05.042"}, {3725.5f, "01:02:05.500"}, {0.0f, "00:00.000"},        {59.9996f, "01:00.000"},
        {1.2344f, "00:01.234"},  {0.0625f, "00:00.063"},    {90061.0f, "01:01:01.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeManager::FloatTimeSpan(c.seconds), c.text) << c.seconds;

    // Created after the loop so that it holds only the lines from the two non-finite values, one
    // each.
    LogCapture log;
    EXPECT_EQ(TimeManager::FloatTimeSpan(std::nanf("")), "00:00.000");
    EXPECT_EQ(TimeManager::FloatTimeSpan(INFINITY), "00:00.000");
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(TimeManagerConversions, TimeSpanFloatReadsDurationTexts) {
    EXPECT_FLOAT_EQ(TimeManager::TimeSpanFloat("00:01:05.0420000"), 65.042f);
    EXPECT_FLOAT_EQ(TimeManager::TimeSpanFloat("01:02:05.5"), 3725.5f);
    EXPECT_FLOAT_EQ(TimeManager::TimeSpanFloat("-00:00:01.5"), -1.5f);
    EXPECT_FLOAT_EQ(TimeManager::TimeSpanFloat("1.00:00:00"), 86400.0f);

    LogCapture log;
    EXPECT_EQ(TimeManager::TimeSpanFloat("01:05.042"),
              0.0f);  // the run-time form is not a duration text
    EXPECT_EQ(TimeManager::TimeSpanFloat(""), 0.0f);
    // Nine fraction digits are more than the seven that a tick of 100 ns can hold, so the text is
    // refused and not cut short.
    EXPECT_EQ(TimeManager::TimeSpanFloat("00:01:05.123456789"), 0.0f);
    EXPECT_EQ(log.Lines().size(), 3u);
}

// A float near 65 can be off by a few millionths of a second; rounding to the millisecond on the
// way back removes that error.
TEST(TimeManagerConversions, RunTimeTextRoundTripsThroughDurationText) {
    // The finish records turn the shown elapsed time into float seconds and back.
    EXPECT_EQ(TimeManager::FloatTimeSpan(TimeManager::TimeSpanFloat("00:01:05.0420000")), "01:05.042");
}

}  // namespace
}  // namespace echo::game
