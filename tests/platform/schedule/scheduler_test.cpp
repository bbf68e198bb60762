/*
 * Checks delayed and repeated calls by handing a Scheduler its time explicitly: calls run when a
 * test invokes RunDue with a new time, so no real clock is involved. Callbacks record their names,
 * their times or a count, and the expectations then show which pass ran them and in what order.
 * Calls belong to a LifeToken, whose end drops them, or to an empty owner. Within a test the times
 * given to RunDue go up, as they would in a game loop.
 */
#include "platform/schedule/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace echo {
namespace {

struct SchedulerTest : ::testing::Test {
    Scheduler scheduler;
    std::shared_ptr<LifeToken> owner = LifeToken::Create();
    std::vector<std::string> calls;

    // name is captured by value because the callback runs after Note has returned.
    std::function<void()> Note(std::string name) {
        return [this, name] { calls.push_back(name); };
    }
    // Steps fixed 0.016 s frames from the current time until (and including) endTime.
    void StepUntil(double endTime) {
        double t = scheduler.Time();
        // The small tolerance keeps the last step when rounding in the repeated additions puts the
        // sum a hair above endTime.
        while (t + 0.016 <= endTime + 1e-9) {
            t += 0.016;
            scheduler.RunDue(t);
        }
    }
};

TEST_F(SchedulerTest, DueCallsRunInDueOrderWithTiesInSchedulingOrder) {
    scheduler.CallLater(owner, Note("c@0.3"), 0.3);
    scheduler.CallLater(owner, Note("a@0.1"), 0.1);
    scheduler.CallLater(owner, Note("b1@0.2"), 0.2);
    scheduler.CallLater(owner, Note("b2@0.2"), 0.2);
    scheduler.CallLater(owner, Note("b3@0.2"), 0.2);
    scheduler.RunDue(0.05);
    EXPECT_TRUE(calls.empty());
    scheduler.RunDue(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@0.1", "b1@0.2", "b2@0.2", "b3@0.2", "c@0.3"}));
    EXPECT_EQ(scheduler.Pending(), 0u);
}

TEST_F(SchedulerTest, CallRunsInFirstPassAtOrAfterItsDueTime) {
    struct Case {
        double delay;
        double now;
        double firstPassRun;
    };
    // Steps of 0.016 s come to 0.496 after 31 passes and 0.512 after 32, so a delay of 0.5 runs
    // 0.512 s after the start, from 0.0 as well as from 1.0.
    const Case cases[] = {
        {0.0, 0.0, 0.016},  // scheduled before the first frame: runs in the first pass
        {0.5, 0.0, 0.512},
        {0.5, 1.0, 1.512},
        {-3.0, 2.0, 2.016},  // negative delay counts as zero
    };
    for (const Case& c : cases) {
        Scheduler s;
        s.SetTime(c.now);
        double ranAt = -1.0;
        // An empty owner ties the call to no object, and it still runs. Time() inside the callback
        // gives the time of the running pass, not the due time, and the -1 in ranAt means that
        // nothing has run yet.
        s.CallLater(
            {}, [&] { ranAt = s.Time(); }, c.delay);
        double t = c.now;
        for (int i = 0; i < 100 && ranAt < 0.0; ++i) {
            t += 0.016;
            s.RunDue(t);
        }
        EXPECT_NEAR(ranAt, c.firstPassRun, 1e-9) << "delay " << c.delay << " at " << c.now;
    }
}

TEST_F(SchedulerTest, LaterScheduleDoesNotCancelEarlierOne) {
    int count = 0;
    auto fn = [&] { ++count; };
    // Entries are kept per call, not per function: the two due at 1.0 both run in the first pass,
    // and the third waits for 2.0.
    scheduler.CallLater(owner, fn, 1.0);
    scheduler.CallLater(owner, fn, 1.0);
    scheduler.CallLater(owner, fn, 2.0);
    EXPECT_EQ(scheduler.Pending(), 3u);
    scheduler.RunDue(1.0);
    EXPECT_EQ(count, 2);
    scheduler.RunDue(2.0);
    EXPECT_EQ(count, 3);
}

TEST_F(SchedulerTest, RepeatedCallRunsEveryPeriodFromItsFirstTime) {
    std::vector<double> times;
    scheduler.CallEvery(
        owner, [&] { times.push_back(scheduler.Time()); }, 0.5, 0.25);
    // The first delay is 0.5 and the period 0.25, so the pass at 0.25 runs nothing, and neither
    // does the one at 0.6, which lies between the due times 0.5 and 0.75.
    for (double t : {0.25, 0.5, 0.6, 0.75, 1.0, 1.25}) scheduler.RunDue(t);
    EXPECT_EQ(times, (std::vector<double>{0.5, 0.75, 1.0, 1.25}));
    EXPECT_EQ(scheduler.Pending(), 1u);
}

TEST_F(SchedulerTest, RepeatedCallRunsOncePerPassAndSkipsMissedPeriods) {
    std::vector<double> times;
    scheduler.CallEvery(
        owner, [&] { times.push_back(scheduler.Time()); }, 0.1, 0.1);
    scheduler.RunDue(0.35);  // 0.1, 0.2, 0.3 were due: one run, next on the grid at 0.4
    scheduler.RunDue(0.39);
    // Counting the period from the late run at 0.35 would give 0.45, so a run in this pass shows
    // that due times stay on the grid set by the first one.
    scheduler.RunDue(0.4);
    EXPECT_EQ(times, (std::vector<double>{0.35, 0.4}));
}

TEST_F(SchedulerTest, ZeroPeriodRunsOncePerPass) {
    int count = 0;
    // With a zero period the next due time is no later than the current one, so the limit of one
    // run per pass is what lets RunDue return.
    scheduler.CallEvery(
        owner, [&] { ++count; }, 0.0, 0.0);
    for (int i = 1; i <= 5; ++i) scheduler.RunDue(i * 0.016);
    EXPECT_EQ(count, 5);
}

TEST_F(SchedulerTest, RepeatedCallCountOverFixedFrames) {
    int count = 0;
    scheduler.CallEvery(
        owner, [&] { ++count; }, 1.0, 1.0);
    // 656 steps end at about 10.496, past the tenth due time and short of the eleventh at 11.
    StepUntil(10.5);
    EXPECT_EQ(count, 10);  // at 1, 2, ... 10 s
}

TEST_F(SchedulerTest, CallScheduledDuringPassWaitsForNextPass) {
    int count = 0;
    // A named std::function lets the lambda refer to itself. It is captured by reference, so it
    // must outlive the passes below. The call it adds is due at once and has to be held back, or
    // the first RunDue would never end.
    std::function<void()> again = [&] {
        ++count;
        scheduler.CallLater(owner, again, 0.0);
    };
    scheduler.CallLater(owner, again, 0.0);
    scheduler.RunDue(0.016);
    EXPECT_EQ(count, 1);
    scheduler.RunDue(0.032);
    EXPECT_EQ(count, 2);
}

TEST_F(SchedulerTest, DestroyedOwnerDropsItsCallsButDeactivationDoesNot) {
    auto other = LifeToken::Create();
    scheduler.CallLater(owner, Note("owner"), 0.1);
    scheduler.CallEvery(owner, Note("owner-repeat"), 0.1, 0.1);
    scheduler.CallLater(other, Note("other"), 0.1);
    other->SetRunning(false);  // an inactive object still gets its delayed calls
    owner->End();
    // Pending leaves out the calls of an ended owner before any pass has run: three were scheduled
    // and one is left.
    EXPECT_EQ(scheduler.Pending(), 1u);
    scheduler.RunDue(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
}

TEST_F(SchedulerTest, ReleasedOwnerDropsItsCalls) {
    scheduler.CallLater(owner, Note("x"), 0.1);
    // This was the only shared_ptr to the token. The call is dropped without End being called,
    // which works only if the scheduler does not keep the token alive itself.
    owner.reset();
    scheduler.RunDue(1.0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(scheduler.Pending(), 0u);
}

TEST_F(SchedulerTest, OwnerEndedByEarlierCallInSamePass) {
    scheduler.CallLater(
        {}, [&] { owner->End(); }, 0.1);
    // Both calls are due at 0.1 and run in scheduling order, so the owner ends first. Its state
    // has to be looked at right before each call, not once when the pass begins.
    scheduler.CallLater(owner, Note("late"), 0.1);
    scheduler.RunDue(0.2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SchedulerTest, CancelOneAllAndSelf) {
    auto other = LifeToken::Create();
    const CallId a = scheduler.CallLater(owner, Note("a"), 0.1);
    scheduler.CallLater(owner, Note("b"), 0.1);
    scheduler.CallEvery(owner, Note("c"), 0.1, 0.1);
    scheduler.CallLater(other, Note("d"), 0.1);
    CallId self = kNoCall;
    // It runs once at 0.1 and cancels itself from inside, which must prevent the run due at 0.2.
    self = scheduler.CallEvery(
        other,
        [&] {
            calls.push_back("self");
            scheduler.Cancel(self);
        },
        0.1, 0.1);
    scheduler.Cancel(a);
    EXPECT_FALSE(scheduler.IsPending(a));
    // Takes out "b" and the repeating "c" together; "d" and "self" belong to the other token and
    // stay.
    scheduler.CancelAll(owner);
    scheduler.RunDue(0.1);
    scheduler.RunDue(0.2);
    EXPECT_EQ(calls, (std::vector<std::string>{"d", "self"}));
    EXPECT_EQ(scheduler.Pending(), 0u);
    scheduler.Cancel(12345);  // unknown ids are ignored
}

TEST_F(SchedulerTest, CallCancelledByEarlierCallInSamePassDoesNotRun) {
    CallId victim = kNoCall;
    // victim is still kNoCall here; the capture by reference lets the callback read the id
    // assigned below.
    scheduler.CallLater(
        owner, [&] { scheduler.Cancel(victim); }, 0.1);
    victim = scheduler.CallLater(owner, Note("victim"), 0.1);
    scheduler.RunDue(0.1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SchedulerTest, ThrowingCallIsLoggedAndRepeatKeepsGoing) {
    LogCapture log;
    SetLogToStderr(false);
    int count = 0;
    scheduler.CallEvery(
        owner,
        [&] {
            // The exception must neither leave RunDue nor end the repeat: "after" still runs in
            // the first pass, and the second pass throws again, which makes two log entries.
            ++count;
            throw std::runtime_error("boom");
        },
        0.1, 0.1);
    scheduler.CallLater(owner, Note("after"), 0.1);
    scheduler.RunDue(0.1);
    scheduler.RunDue(0.2);
    SetLogToStderr(true);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
    EXPECT_EQ(log.Count("delayed call failed: boom"), 2);
}

TEST_F(SchedulerTest, ManyCancelledCallsDoNotPileUp) {
    // Each call is due only at 100 s and is cancelled at once. The last pass, at 200, goes beyond
    // that time to show that none of them survived.
    for (int i = 0; i < 1000; ++i) scheduler.Cancel(scheduler.CallLater(owner, Note("x"), 100.0));
    scheduler.RunDue(0.016);
    EXPECT_EQ(scheduler.Pending(), 0u);
    scheduler.RunDue(200.0);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace echo
