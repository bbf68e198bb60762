/*
 * Drives a world frame by frame with a manual clock and checks what runs, in which order and at
 * what game time. Fake input, physics and rendering plugins write to the same hook log as the
 * recorder components, so one list shows the order across both. Each frame's length is cut to
 * 0.333 s and added to game time, and physics takes fixed 0.02 s steps from it. Further tests
 * cover delayed calls, routines, trigger delivery and exceptions thrown inside a frame. The hook
 * log lives outside the fixture, which therefore clears it before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "tests/platform/core/recorder.h"

namespace echo {
namespace {

using testing::AddRecorder;
using testing::HookLines;
using testing::HookLog;
using Lines = std::vector<std::string>;

struct FakeInput : InputPoller {
    void PollInput(World&) override { HookLog().push_back("input"); }
};
struct FakePhysics : PhysicsHooks {
    // The length of each step, kept so tests can check both how many ran and how long they were.
    std::vector<double> steps;
    void Simulate(World&, double dt) override {
        steps.push_back(dt);
        HookLog().push_back("simulate");
    }
    void DispatchTriggers(World&) override { HookLog().push_back("triggers"); }
};
struct FakeRenderer : Renderer {
    void Render(World&) override { HookLog().push_back("render"); }
};

// Notes the frame's phases that have no hook of their own.
class PhaseProbe : public Component {
public:
    void OnStart() override {
        CallLaterFn([] { HookLog().push_back("delayed"); }, 0.01);  // due in the second frame
        StartRoutine(FrameRoutine());
        StartRoutine(EndRoutine());
    }
    void OnDestroy() override { HookLog().push_back("destroyed"); }
    Routine FrameRoutine() {
        co_await NextFrame();
        HookLog().push_back("routine");
    }
    Routine EndRoutine() {
        co_await NextFrame();
        // The routine first moves on to the second frame and then waits for its end, so the
        // destroy and the scene load below fall in the frame whose log is checked.
        co_await EndOfFrame();
        HookLog().push_back("endOfFrame");
        // Both calls are requests that take effect after the routine returns: the old object's
        // deactivate and destroy hooks come first, then the new scene's create hooks.
        GetWorld().Destroy(&GetObject());
        GetWorld().RequestLoadScene("Next", LoadMode::Single);
    }
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override { HookLog().clear(); }
    // The world is given a pointer to the clock, so the clock is declared first and destroyed
    // after it.
    ManualClock clock;
    World world{&clock};
    FakeInput input;
    FakePhysics physics;
    FakeRenderer renderer;
};

TEST_F(FrameLoop, PhasesRunInOrder) {
    world.SetInputPoller(&input);
    world.SetPhysics(&physics);
    world.SetRenderer(&renderer);
    world.RegisterSceneBuilder("First", [](Scene& s) {
        Object* o = s.CreateObject("Probe");
        o->AddComponent<PhaseProbe>();
        AddRecorder(*o, "r");
    });
    world.RegisterSceneBuilder("Next", [](Scene& s) { AddRecorder(*s.CreateObject("N"), "next"); });
    ASSERT_TRUE(world.LoadScene("First").ok());
    // A frame is exactly one physics step long, so the checked frame holds one simulate and one
    // triggers entry.
    clock.SetFrameSeconds(0.02);
    world.Frame();  // starts, schedules the delayed call for the next pass and the routines
    HookLog().clear();
    world.Frame();
    // The probe was added before the recorder, so "destroyed" precedes r.OnDestroy. There is no
    // next.OnStart because the new scene is built after this frame's start phase has passed.
    EXPECT_EQ(HookLog(), (Lines{"input", "r.OnPhysicsStep", "simulate", "triggers", "delayed", "r.OnFrame", "routine",
                                "r.OnLateFrame", "render", "endOfFrame", "r.OnDeactivate", "destroyed", "r.OnDestroy",
                                "next.OnCreate", "next.OnActivate"}));
    ASSERT_NE(world.ActiveScene(), nullptr);
    EXPECT_EQ(world.ActiveScene()->Name(), "Next");
}

struct FakeService : FrameService {
    std::string name;
    explicit FakeService(std::string n) : name(std::move(n)) {}
    void Tick(World&, double dt) override { HookLog().push_back(name + " " + std::to_string(dt)); }
};

TEST_F(FrameLoop, FrameServicesTickLastInTheOrderAddedWithTheFrameTime) {
    FakeService audio("audio"), net("net");
    world.SetRenderer(&renderer);
    world.AddFrameService(&audio);
    world.AddFrameService(&net);
    world.AddFrameService(&audio);  // a second add changes nothing
    world.RegisterSceneBuilder("Next", [](Scene& s) { AddRecorder(*s.CreateObject("N"), "next"); });
    world.RequestLoadScene("Next");
    clock.SetFrameSeconds(0.5);  // capped like every frame time
    world.Frame();
    // Services tick after the requested scene has been loaded and receive the capped 0.333 rather
    // than 0.5.
    EXPECT_EQ(HookLog(), (Lines{"render", "next.OnCreate", "next.OnActivate", "audio 0.333000", "net 0.333000"}));
    HookLog().clear();
    // One remove is enough after two adds, which shows that the second add was not counted.
    world.RemoveFrameService(&audio);
    world.Frame();
    ASSERT_FALSE(HookLog().empty());
    EXPECT_EQ(HookLog().back(), "net 0.333000");
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "audio 0.333000"), 0);
}

TEST_F(FrameLoop, FixedStepsFromAccumulatorWithFrameCap) {
    world.SetPhysics(&physics);
    struct Case {
        double frame;
        int frames;
        std::uint64_t steps;
        double gameTime;
    };
    // With 0.05 s frames the first takes two steps and leaves 0.01, so the second has 0.06 and
    // takes three. The long frame holds 0.333 / 0.02 = 16.65 steps, so 16 run.
    const Case cases[] = {
        {0.016, 5, 4, 0.080},                      // 0.016 s frames: a step on four frames of five
        {0.02, 3, 3, 0.06},   {0.05, 2, 5, 0.10},  // 2.5 steps per frame: the remainder carries over
        {1.0, 1, 16, 0.333},                       // a long frame is cut to 0.333 s
        {0.0, 3, 0, 0.0},
    };
    for (const Case& c : cases) {
        // A fresh clock and world per case start with no step remainder; a shared world would
        // carry one case's remainder into the next.
        ManualClock caseClock(c.frame);
        World w(&caseClock);
        FakePhysics p;
        w.SetPhysics(&p);
        for (int i = 0; i < c.frames; ++i) w.Frame();
        EXPECT_EQ(w.PhysicsStepCount(), c.steps) << "frame " << c.frame;
        EXPECT_EQ(p.steps.size(), c.steps);
        EXPECT_NEAR(w.GameTime(), c.gameTime, 1e-9) << "frame " << c.frame;
        EXPECT_EQ(w.FrameCount(), static_cast<std::uint64_t>(c.frames));
        for (double dt : p.steps) EXPECT_DOUBLE_EQ(dt, 0.02);
    }
}

TEST_F(FrameLoop, ManualClockAdvancesWallTimeEachFrame) {
    const std::int64_t start = clock.NowTicks();
    world.Frame();
    world.Frame();
    // A 0.016 s frame is 160,000 ticks, which makes 10 million ticks to the second, so the 1.5 s
    // advance below adds 15,000,000.
    EXPECT_EQ(clock.NowTicks() - start, 2 * 160'000);
    EXPECT_DOUBLE_EQ(world.FrameTime(), 0.016);
    clock.Advance(1.5);
    EXPECT_EQ(clock.NowTicks() - start, 2 * 160'000 + 15'000'000);
    EXPECT_DOUBLE_EQ(world.GameTime(), 0.032);  // game time only moves with frames
}

TEST_F(FrameLoop, TimeScaleZeroPausesGameTimeAndSteps) {
    world.SetPhysics(&physics);
    // At scale zero nothing builds up towards a step. At normal speed these five frames would give
    // 0.08 s and four steps.
    world.SetTimeScale(0.0);
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_EQ(world.GameTime(), 0.0);
    EXPECT_TRUE(physics.steps.empty());
}

class Caller : public Component {
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("ping@" + std::to_string(GetWorld().FrameCount())); }
    void Tick() { calls.push_back("tick@" + std::to_string(GetWorld().FrameCount())); }
};

TEST_F(FrameLoop, DelayedCallsAreIndependentAndEndWithTheObject) {
    clock.SetFrameSeconds(0.1);
    Object* o = world.CreateObject("C");
    auto* caller = o->AddComponent<Caller>();
    // Due at 0.25 s, which the third 0.1 s frame is the first to reach.
    caller->CallLater(&Caller::Ping, 0.25);
    caller->CallLater(&Caller::Ping, 0.05);  // a later schedule does not cancel the earlier one
    // The first call comes after 0.1 s and the next ones 0.2 s apart: at 0.1, 0.3 and 0.5 s, or
    // frames 1, 3 and 5.
    caller->CallEvery(&Caller::Tick, 0.1, 0.2);
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_EQ(caller->calls, (std::vector<std::string>{"ping@1", "tick@1", "ping@3", "tick@3", "tick@5"}));
    world.Destroy(o);
    world.Frame();
    // The repeating call has no end of its own; destroying the object is what takes it out of the
    // scheduler.
    EXPECT_EQ(world.GetScheduler().Pending(), 0u);
}

TEST_F(FrameLoop, DelayedCallsSurviveDeactivation) {
    clock.SetFrameSeconds(0.1);
    Object* o = world.CreateObject("C");
    auto* caller = o->AddComponent<Caller>();
    caller->CallLater(&Caller::Ping, 0.15);
    // Unlike a routine, a delayed call is not cancelled by deactivation: the one due at 0.15 s
    // runs in the second frame, at 0.2 s.
    o->SetActive(false);
    world.Frame();
    world.Frame();
    EXPECT_EQ(caller->calls, (std::vector<std::string>{"ping@2"}));
}

class Walker : public Component {
public:
    int steps = 0;
    bool ended = false;
    Routine Walk() {
        // This lives in the coroutine's frame, so its destructor tells when the suspended loop is
        // torn down. It writes through the component, which must therefore still exist at that
        // moment.
        struct Mark {
            Walker* self;
            ~Mark() { self->ended = true; }
        } mark{this};
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    }
    void OnStart() override { StartRoutine(Walk()); }
};

TEST_F(FrameLoop, RoutinesEndWhenObjectIsDeactivatedOrDestroyed) {
    for (bool destroy : {false, true}) {
        ManualClock c;
        World w(&c);
        Object* o = w.CreateObject("W");
        auto* walker = o->AddComponent<Walker>();
        w.Frame();
        w.Frame();
        EXPECT_EQ(walker->steps, 2);
        EXPECT_EQ(w.Routines().Count(), 1u);
        if (destroy) {
            w.Destroy(o);
            w.Frame();
            // The walker is gone with its object, so its fields can't be read here and the routine
            // count is checked instead.
            EXPECT_EQ(w.Routines().Count(), 0u);
        } else {
            o->SetActive(false);
            // The routine ends inside SetActive, without waiting for another frame.
            EXPECT_TRUE(walker->ended);
            o->SetActive(true);  // a routine does not come back with its object
            w.Frame();
            EXPECT_EQ(walker->steps, 2);
            EXPECT_EQ(w.Routines().Count(), 0u);
        }
    }
}

TEST_F(FrameLoop, CallByReflectedNameReportsUnknownNames) {
    LogCapture capture;
    Object* o = world.CreateObject("C");
    auto* caller = o->AddComponent<Caller>();
    // An unknown name does not throw: the call returns kNoCall and the reason goes to the log.
    EXPECT_EQ(caller->CallLater("Nope", 1.0), kNoCall);
    EXPECT_TRUE(capture.HasSubstring("has no method \"Nope\""));
}

TEST_F(FrameLoop, PluginExceptionsDoNotLeaveTheFrame) {
    struct BadRenderer : Renderer {
        void Render(World&) override { throw std::runtime_error("no gpu"); }
    } bad;
    LogCapture capture;
    world.SetRenderer(&bad);
    AddRecorder(*world.CreateObject("A"), "a");
    world.Frame();
    world.Frame();
    EXPECT_TRUE(capture.HasSubstring("render: no gpu"));
    // Late hooks run before rendering, so it is the second entry that shows the first frame's
    // exception did not stop the next frame.
    EXPECT_EQ(HookLines("OnLateFrame").size(), 2u);
}

TEST_F(FrameLoop, TriggerCallsReachEveryComponentOfTheTarget) {
    struct Gate : Component {
        std::vector<std::string> seen;
        void OnTriggerEnter(Object& other) override {
            seen.push_back("enter " + other.Name());
            // Thrown after the entry is noted, so the record stays complete while delivery to the
            // others is put to the test.
            if (other.Name() == "Bomb") throw std::runtime_error("boom");
        }
        void OnTriggerLeave(Object& other) override { seen.push_back("leave " + other.Name()); }
    };
    struct Triggers : PhysicsHooks {
        Object* gate = nullptr;
        Object* player = nullptr;
        void Simulate(World&, double) override {}
        void DispatchTriggers(World& w) override {
            w.SendTriggerEnter(*gate, *player);
            w.SendTriggerLeave(*gate, *player);
        }
    } triggers;
    LogCapture capture;
    Object* gate = world.CreateObject("Gate");
    auto* first = gate->AddComponent<Gate>();
    auto* second = gate->AddComponent<Gate>();
    triggers.gate = gate;
    triggers.player = world.CreateObject("Bomb");
    world.SetPhysics(&triggers);
    clock.SetFrameSeconds(0.02);
    world.Frame();
    EXPECT_EQ(first->seen, (std::vector<std::string>{"enter Bomb", "leave Bomb"}));
    EXPECT_EQ(second->seen, first->seen);
    // Each gate throws once, giving two log lines. The first gate's exception stops neither the
    // second gate nor the leave call that follows.
    EXPECT_EQ(capture.Count("Exception in Component.OnTriggerEnter on \"Gate\": boom"), 2);
    gate->SetActive(false);
    // The plugin still sends both triggers in this frame, but the inactive gate receives neither.
    world.Frame();
    EXPECT_EQ(first->seen.size(), 2u);
}

}  // namespace
}  // namespace echo
