/*
 * Drives a RoutineRunner by hand, without a real game loop, and checks when coroutine routines
 * start, resume and are freed. The fixture's Frame advances a fake clock and calls BeginFrame,
 * ResumeFramePhase and ResumeEndOfFramePhase in that order, which decides where each kind of wait
 * ends. Routines append text with the frame number to a shared log, so one comparison checks both
 * order and timing. Tracker objects inside coroutine frames count what is still held, and TearDown
 * requires that count to be zero after Clear. Routines are started for a LifeToken, and several
 * tests stop that owner to cut a chain short.
 */
#include "platform/schedule/routine_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace echo {
namespace {

// Counts live instances so tests can see that frames (and their locals) are freed.
struct Tracker {
    static inline int alive = 0;
    Tracker() { ++alive; }
    // Copies must count too, because the destructor runs for them as well. Declaring this
    // constructor also suppresses the implicit move, so a move lands here and the total stays
    // balanced.
    Tracker(const Tracker&) { ++alive; }
    ~Tracker() { --alive; }
};

struct RoutineTest : ::testing::Test {
    RoutineRunner runner;
    std::shared_ptr<LifeToken> owner = LifeToken::Create();
    std::vector<std::string> log;
    double time = 0.0;
    int frame = 0;

    // The counter is static and outlives the fixture, so a leak in one test would otherwise show
    // up as a failure in the next.
    void SetUp() override { Tracker::alive = 0; }
    void TearDown() override {
        // Clear comes before the check because a test may end with routines still suspended, as
        // StopStopAllAndStopFromInside does with "c". Only frames that survive Clear count as
        // leaks.
        runner.Clear();
        EXPECT_EQ(Tracker::alive, 0);
    }

    // One frame as the loop runs it, with a fixed 0.016 s step; `onFrame` stands for OnFrame hooks.
    void Frame(const std::function<void()>& onFrame = {}) {
        // The clock and the frame number move before any phase runs, so text logged during the
        // first Frame carries @1 and text logged before it carries @0.
        time += 0.016;
        ++frame;
        runner.BeginFrame(time);
        if (onFrame) onFrame();
        runner.ResumeFramePhase(time);
        runner.ResumeEndOfFramePhase();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    std::function<void(const std::string&)> Say() {
        // The number is read when the function is called, not when it is made, so one copy handed
        // to a routine stamps each step with the frame it ran in.
        return [this](const std::string& s) { log.push_back(s + "@" + std::to_string(frame)); };
    }
};

// Runs a capturing lambda coroutine with its closure kept inside the routine's own frame (a
// temporary closure would be gone before the routine resumes).
template <class F>
Routine Keep(F body) {
    // This adds one level of nesting, yet the runner still counts the chain as a single routine.
    co_await body();
}

// say is taken by value so that the coroutine frame owns its copy; a reference to the temporary
// from Say() would dangle after the first wait.
Routine Steps(std::function<void(const std::string&)> say) {
    Tracker t;
    say("start");
    co_await NextFrame();
    say("next");
    co_await EndOfFrame();
    say("end");
    co_await NextFrame();
    say("done");
}

TEST_F(RoutineTest, StartRunsToFirstWaitThenOneStepPerPhase) {
    const RoutineId id = runner.Start(owner, Steps(Say()));
    EXPECT_EQ(log, (std::vector<std::string>{"start@0"}));
    EXPECT_TRUE(runner.IsRunning(id));
    // Frame 1 resumes the NextFrame wait in its frame phase and the EndOfFrame wait in its closing
    // phase, frame 2 finishes the routine, and frame 3 finds nothing left to resume.
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "next@1", "end@1", "done@2"}));
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_EQ(runner.Count(), 0u);
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, NextFrameAwaitedDuringFrameHooksResumesNextFrame) {
    // The hook runs after BeginFrame and before ResumeFramePhase of frame 1. A wait begun there
    // must not be satisfied by the phase that follows in the same frame, so "next" appears at
    // frame 2.
    Frame([&] { runner.Start(owner, Steps(Say())); });
    EXPECT_EQ(log, (std::vector<std::string>{"start@1"}));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"start@1", "next@2", "end@2"}));
}

TEST_F(RoutineTest, RoutineStartedDuringPhaseIsNotResumedInThatPhase) {
    auto inner = [this]() -> Routine {
        log.push_back("inner-start@" + std::to_string(frame));
        co_await Seconds(0.0);
        log.push_back("inner-resumed@" + std::to_string(frame));
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame();
        // inner reaches its wait while the frame phase of frame 1 is still resuming routines. Zero
        // seconds are already over at that moment, yet the wait has to hold until frame 2;
        // otherwise routines that start others with zero waits could keep one phase going without
        // end.
        runner.Start(owner, inner());
        co_await EndOfFrame();
        // The same rule for the closing phase: the child begins its EndOfFrame wait while that
        // phase of frame 1 is running, and is resumed in the one of frame 2. The closure is a
        // temporary and needs Keep, while inner and outer are locals that outlive the frames run
        // here.
        runner.Start(owner, Keep([this]() -> Routine {
                         co_await EndOfFrame();
                         log.push_back("eof-child@" + std::to_string(frame));
                     }));
    };
    runner.Start(owner, outer());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"inner-start@1"}));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"inner-start@1", "inner-resumed@2", "eof-child@2"}));
}

TEST_F(RoutineTest, SecondsAreMeasuredInGameTime) {
    struct Case {
        double seconds;
        int resumeFrame;  // with 0.016 s frames, started before frame 1 at time 0
    };
    // A wait ends in the first frame whose time has reached the start time plus the seconds. For
    // 0.05, frame 3 is at 0.048 and frame 4 at 0.064, so it is 4; for 1.0, 62 frames give 0.992
    // and 63 give 1.008. A negative wait behaves like zero and still lasts until the next frame
    // phase.
    const Case cases[] = {{0.0, 1}, {0.016, 1}, {0.05, 4}, {1.0, 63}, {-1.0, 1}};
    for (const Case& c : cases) {
        RoutineRunner r;
        int resumedAt = -1;
        int f = 0;
        r.Start(owner, Keep([&]() -> Routine {
                    co_await Seconds(c.seconds);
                    resumedAt = f;
                }));
        double t = 0.0;
        for (f = 1; f <= 100 && resumedAt < 0; ++f) {
            t += 0.016;
            r.BeginFrame(t);
            r.ResumeFramePhase(t);
            r.ResumeEndOfFramePhase();
            if (resumedAt >= 0) break;
        }
        EXPECT_EQ(resumedAt, c.resumeFrame) << "seconds " << c.seconds;
    }
}

TEST_F(RoutineTest, SecondsFollowGameTimeNotFrameCount) {
    bool done = false;
    runner.Start(owner, Keep([&]() -> Routine {
                     co_await Seconds(1.0);
                     done = true;
                 }));
    // Game time standing still (paused) does not run the clock down.
    for (int i = 0; i < 100; ++i) {
        runner.BeginFrame(0.0);
        runner.ResumeFramePhase(0.0);
        runner.ResumeEndOfFramePhase();
    }
    EXPECT_FALSE(done);
    // 0.999 is just short of the deadline, which is 1.0 counted from a start at time 0. The wait
    // ends at exactly 1.0, so the comparison includes equality.
    runner.BeginFrame(0.999);
    runner.ResumeFramePhase(0.999);
    EXPECT_FALSE(done);
    runner.ResumeEndOfFramePhase();
    runner.BeginFrame(1.0);
    runner.ResumeFramePhase(1.0);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, UntilChecksOncePerFramePhase) {
    int checks = 0;
    bool open = false;
    bool passed = false;
    runner.Start(owner, Keep([&]() -> Routine {
                     // The condition is not tested when the wait begins, so checks is still 0
                     // after Start. Three frames with open false make three checks; the fourth
                     // finds it true and the routine goes on in that same frame.
                     co_await Until([&] {
                         ++checks;
                         return open;
                     });
                     passed = true;
                 }));
    EXPECT_EQ(checks, 0);
    Frames(3);
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(passed);
    open = true;
    Frame();
    EXPECT_TRUE(passed);
    EXPECT_EQ(checks, 4);
}

// Each level waits one frame before it descends, so a chain started at depth n enters its deepest
// level n - 1 frames later and then holds n Trackers. One frame after that the levels end from the
// deepest outwards.
Routine Inner(std::function<void(const std::string&)> say, int depth) {
    Tracker t;
    say("inner" + std::to_string(depth) + "-start");
    co_await NextFrame();
    if (depth > 1) co_await Inner(say, depth - 1);
    say("inner" + std::to_string(depth) + "-end");
}

TEST_F(RoutineTest, NestedRoutineRunsAsOneStepOfTheOuter) {
    auto say = Say();
    // The lambda captures nothing and gets s as a parameter, which is copied into the coroutine
    // frame, so the temporary closure may go without harm and no Keep is needed.
    runner.Start(owner, [](std::function<void(const std::string&)> s) -> Routine {
        Tracker t;
        s("outer-start");
        co_await Inner(s, 2);
        s("outer-after");
        co_await Routine();  // an empty step continues at once
        co_await Inner(s, 1);
        s("outer-end");
    }(say));
    EXPECT_EQ(runner.Count(), 1u);
    Frames(4);
    // When a nested routine ends, the one awaiting it continues in the same phase. Frame 2
    // therefore runs inner1-end, inner2-end and outer-after, passes the empty step and starts the
    // second Inner, which ends in frame 3.
    EXPECT_EQ(log, (std::vector<std::string>{"outer-start@0", "inner2-start@0", "inner1-start@1", "inner1-end@2",
                                             "inner2-end@2", "outer-after@2", "inner1-start@2", "inner1-end@3",
                                             "outer-end@3"}));
    EXPECT_EQ(runner.Count(), 0u);
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, NestedRoutineThatNeverWaitsContinuesAtOnce) {
    runner.Start(owner, Keep([this]() -> Routine {
                     // The nested routine ends without suspending, so control returns to the
                     // awaiting one while Start is still running, and both "a" and "b" are logged
                     // before the first frame.
                     co_await [this]() -> Routine {
                         log.push_back("a");
                         co_return;
                     }();
                     log.push_back("b");
                     co_await NextFrame();
                     log.push_back("c");
                 }));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(RoutineTest, OwnerDeactivatedOrDestroyedMidNestedStepEndsWholeChain) {
    struct Case {
        const char* name;
        std::function<void(LifeToken&)> kill;
    };
    const Case cases[] = {
        {"deactivate", [](LifeToken& t) { t.SetRunning(false); }},
        {"destroy", [](LifeToken& t) { t.End(); }},
    };
    for (const Case& c : cases) {
        log.clear();
        auto token = LifeToken::Create();
        runner.Start(token, [](std::function<void(const std::string&)> s) -> Routine {
            Tracker t;
            co_await Inner(s, 3);
            s("outer-end");
        }(Say()));
        Frame();
        EXPECT_EQ(Tracker::alive, 3) << c.name;  // outer, inner3, inner2 frames are alive
        // The owner ends between frames, while the innermost routine is suspended. The Frame after
        // it must free the three coroutine frames instead of resuming them.
        c.kill(*token);
        Frame();
        EXPECT_EQ(Tracker::alive, 0) << c.name;
        EXPECT_EQ(runner.Count(), 0u) << c.name;
        Frames(5);
        // Lines with "start" are expected in the log; one with "end" would mean that some level
        // was resumed after its owner had stopped.
        for (const std::string& line : log) EXPECT_EQ(line.find("end"), std::string::npos) << c.name << ": " << line;
    }
}

TEST_F(RoutineTest, OwnerEndedDuringEndOfFrameWaitIsDestroyedInThatPhase) {
    bool resumed = false;
    runner.Start(owner, Keep([&]() -> Routine {
                     Tracker t;
                     co_await EndOfFrame();
                     resumed = true;
                 }));
    runner.BeginFrame(0.016);
    runner.ResumeFramePhase(0.016);
    // The owner stops after the frame phase, while the routine already waits for the end of this
    // frame. The closing phase has to look at the owner before it resumes anything, and it frees
    // the routine at once rather than in a later frame.
    owner->SetRunning(false);
    runner.ResumeEndOfFramePhase();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, StartForStoppedOwnerOrEmptyRoutineReturnsNoRoutine) {
    auto stopped = LifeToken::Create();
    stopped->SetRunning(false);
    bool ran = false;
    // Routines are lazy, so a refused one has run none of its body, which the flag confirms.
    EXPECT_EQ(runner.Start(stopped, Keep([&]() -> Routine {
                               ran = true;
                               co_return;
                           })),
              kNoRoutine);
    EXPECT_FALSE(ran);
    EXPECT_EQ(runner.Start(owner, Routine()), kNoRoutine);
    // This body does run, but it finishes inside Start, so no routine is left for an id to refer
    // to.
    EXPECT_EQ(runner.Start(owner, Keep([&]() -> Routine {
                               ran = true;
                               co_return;
                           })),
              kNoRoutine);  // ended before its first wait
    EXPECT_TRUE(ran);
    EXPECT_EQ(runner.Count(), 0u);
}

TEST_F(RoutineTest, StopStopAllAndStopFromInside) {
    auto other = LifeToken::Create();
    auto forever = [](std::string name, std::vector<std::string>* out) -> Routine {
        Tracker t;
        for (;;) {
            co_await NextFrame();
            out->push_back(name);
        }
    };
    const RoutineId a = runner.Start(owner, forever("a", &log));
    runner.Start(owner, forever("b", &log));
    runner.Start(other, forever("c", &log));
    RoutineId self = kNoRoutine;
    // self is captured by reference because the id exists only once Start has returned. The body
    // reads it after its first wait, by which time the assignment is done.
    self = runner.Start(other, Keep([&]() -> Routine {
                            Tracker t;
                            co_await NextFrame();
                            log.push_back("self");
                            runner.Stop(self);  // frees this frame once it is no longer running
                            log.push_back("after-stop");
                            co_await NextFrame();
                            log.push_back("never");
                        }));
    EXPECT_EQ(runner.Count(), 4u);
    // "a" is suspended, so its frame is freed at once and the Tracker count drops from 4 to 3
    // without a frame passing.
    runner.Stop(a);
    EXPECT_EQ(Tracker::alive, 3);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "self", "after-stop"}));
    // Of this owner's routines only "b" is left to remove; "c" belongs to the other token and runs
    // once more.
    runner.StopAll(owner);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "self", "after-stop", "c"}));
    EXPECT_EQ(runner.Count(), 1u);
    EXPECT_EQ(Tracker::alive, 1);
}

TEST_F(RoutineTest, RoutineStoppingItsOwnerFromInsideANestedStep) {
    runner.Start(owner, Keep([&]() -> Routine {
                     Tracker t;
                     // A temporary closure lives until the end of its full expression, so the
                     // outer coroutine frame holds it for as long as the co_await is suspended,
                     // and it needs no Keep of its own.
                     co_await [&]() -> Routine {
                         Tracker inner;
                         co_await NextFrame();
                         // StopAll reaches the very chain that is running it. The nested step
                         // still goes on to its next wait; then both frames are freed, and the
                         // outer routine is not continued.
                         runner.StopAll(owner);
                         log.push_back("stopped");
                         co_await NextFrame();
                         log.push_back("never");
                     }();
                     log.push_back("never-outer");
                 }));
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"stopped"}));
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsTheChain) {
    LogCapture capture;
    // The errors below are expected, so they are collected by capture and kept off stderr until
    // the frames have run.
    SetLogToStderr(false);
    runner.Start(owner, Keep([&]() -> Routine {
                     Tracker t;
                     co_await [&]() -> Routine {
                         Tracker inner;
                         co_await NextFrame();
                         throw std::runtime_error("bad step");
                     }();
                     log.push_back("never");
                 }));
    runner.Start(owner,
                 []() -> Routine { co_await Until([]() -> bool { throw std::runtime_error("bad condition"); }); }());
    // This one throws while Start is running it. Start still returns normally and drops the
    // routine, which leaves two of the three. The co_return is never reached, but it is what makes
    // the lambda a coroutine.
    runner.Start(owner, []() -> Routine {
        throw std::logic_error("at start");
        co_return;
    }());
    EXPECT_EQ(runner.Count(), 2u);
    Frames(2);
    SetLogToStderr(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(runner.Count(), 0u);
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_TRUE(capture.Has("routine failed: bad step"));
    EXPECT_TRUE(capture.Has("routine condition failed: bad condition"));
    EXPECT_TRUE(capture.Has("routine failed: at start"));
    for (const LogLine& line : capture.Lines()) EXPECT_EQ(line.level, LogLevel::Error);
}

TEST_F(RoutineTest, DestroyingUnstartedOrSuspendedRoutineFreesNestedChain) {
    {
        Routine r = Inner(Say(), 3);  // lazy: nothing ran, the frame is freed unrun
        EXPECT_FALSE(r.Done());
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Tracker::alive, 0);
    runner.Start(owner, Inner(Say(), 3));
    // Depth 3 is entered at the start, depth 2 in frame 1 and depth 1 in frame 2, so three nested
    // frames are suspended when Clear runs.
    Frames(2);
    EXPECT_EQ(Tracker::alive, 3);
    runner.Clear();
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, RunnerDestructorFreesRoutines) {
    {
        RoutineRunner local;
        // After one frame both levels are suspended, and only the destructor of local can free
        // them, because TearDown clears just the fixture's own runner.
        local.Start(owner, Inner(Say(), 2));
        local.BeginFrame(0.016);
        local.ResumeFramePhase(0.016);
        EXPECT_EQ(Tracker::alive, 2);
    }
    EXPECT_EQ(Tracker::alive, 0);
}

}  // namespace
}  // namespace echo
