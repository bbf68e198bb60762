/*
 * Pins down when component hooks run as objects are created, activated, reparented, disabled and
 * destroyed. Recorder components append their label and hook name to a shared log, which tests
 * compare with an exact list, often clearing it first to drop earlier entries. Outside a creation
 * batch, create and activate run at once on an active object, start waits for a frame, and a
 * requested destroy waits for the end of one. When several components get the same hook, they get
 * it in the order the components were created, whatever the object hierarchy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "tests/platform/core/recorder.h"

namespace echo {
namespace {

using testing::AddRecorder;
using testing::HookLines;
using testing::HookLog;
using Lines = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { HookLog().clear(); }
    ManualClock clock;
    World world{&clock};
    // Initialised from the world, so it must stay declared after it.
    Scene& scene = world.CreateScene("S");
};

TEST_F(Lifecycle, ActiveObjectGetsCreateAndActivateAtOnceThenStartBeforeFirstFrame) {
    Object* o = scene.CreateObject("A");
    AddRecorder(*o, "a");
    EXPECT_EQ(HookLog(), (Lines{"a.OnCreate", "a.OnActivate"}));
    HookLog().clear();
    world.Frame();
    EXPECT_EQ(HookLog(), (Lines{"a.OnStart", "a.OnFrame", "a.OnLateFrame"}));
    HookLog().clear();
    world.Frame();  // second 0.016 s frame reaches the first 0.02 s step
    EXPECT_EQ(HookLog(), (Lines{"a.OnPhysicsStep", "a.OnFrame", "a.OnLateFrame"}));
}

TEST_F(Lifecycle, InactiveObjectWaitsForFirstActivation) {
    Object* o = scene.CreateObject("A");
    o->SetActive(false);
    AddRecorder(*o, "a");
    world.Frame();
    EXPECT_TRUE(HookLog().empty());
    o->SetActive(true);
    EXPECT_EQ(HookLog(), (Lines{"a.OnCreate", "a.OnActivate"}));
    // Toggling before the first frame repeats deactivate and activate but not create, and still
    // leaves a single start to run.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(HookLog(), (Lines{"a.OnCreate", "a.OnActivate", "a.OnDeactivate", "a.OnActivate"}));
    HookLog().clear();
    world.Frame();
    EXPECT_EQ(HookLines("OnStart"), (Lines{"a.OnStart"}));
}

TEST_F(Lifecycle, ParentToggleActivatesSubtreeInCreationOrderAndRespectsOwnFlags) {
    Object* root = scene.CreateObject("Root");
    Object* child = scene.CreateObject("Child", root);
    Object* off = scene.CreateObject("Off", root);
    Object* grand = scene.CreateObject("Grand", child);
    off->SetActive(false);
    // Creation order of components differs from hierarchy order on purpose.
    AddRecorder(*grand, "grand");
    AddRecorder(*off, "off");
    AddRecorder(*root, "root");
    AddRecorder(*child, "child");
    HookLog().clear();

    root->SetActive(false);
    EXPECT_FALSE(grand->ActiveInHierarchy());
    EXPECT_TRUE(grand->ActiveSelf());
    // Deactivation uses the same creation order as activation, not the reverse. The "off" recorder
    // is absent because its object was already inactive.
    EXPECT_EQ(HookLog(), (Lines{"grand.OnDeactivate", "root.OnDeactivate", "child.OnDeactivate"}));
    HookLog().clear();
    root->SetActive(true);
    EXPECT_EQ(HookLog(), (Lines{"grand.OnActivate", "root.OnActivate", "child.OnActivate"}));
    EXPECT_FALSE(off->ActiveInHierarchy());
    HookLog().clear();
    off->SetActive(true);
    // Create was held back until now because the object had not been active since its recorder was
    // added.
    EXPECT_EQ(HookLog(), (Lines{"off.OnCreate", "off.OnActivate"}));
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDeactivates) {
    Object* a = scene.CreateObject("A");
    Object* hidden = scene.CreateObject("Hidden");
    hidden->SetActive(false);
    AddRecorder(*a, "a");
    HookLog().clear();
    // The object's own flag stays set and just its effective state changes, so detaching it later
    // brings activate back without a second create.
    a->SetParent(hidden);
    EXPECT_FALSE(a->ActiveInHierarchy());
    EXPECT_EQ(HookLog(), (Lines{"a.OnDeactivate"}));
    a->SetParent(nullptr);
    EXPECT_EQ(HookLog(), (Lines{"a.OnDeactivate", "a.OnActivate"}));
}

TEST_F(Lifecycle, DisabledComponentGetsActivationHooksButNoFramesOrStart) {
    Object* o = scene.CreateObject("A");
    auto made = MakeComponent<testing::Recorder>();
    made->label = "a";
    // Disabled before it is attached, yet create and activate still run, because they follow the
    // object's state and not the enabled flag.
    made->SetEnabled(false);
    auto* rec = static_cast<testing::Recorder*>(o->AddComponent(std::move(made)));
    world.Frame();
    world.Frame();
    EXPECT_EQ(HookLog(), (Lines{"a.OnCreate", "a.OnActivate"}));
    rec->SetEnabled(true);
    HookLog().clear();
    world.Frame();
    // This third frame brings game time to 0.048 s, past the second step at 0.04 s, so a physics
    // step appears. The delayed start still comes before it.
    EXPECT_EQ(HookLog(), (Lines{"a.OnStart", "a.OnPhysicsStep", "a.OnFrame", "a.OnLateFrame"}));
    rec->SetEnabled(false);
    HookLog().clear();
    o->SetActive(false);
    world.Frame();
    // Deactivate reaches a disabled component too, while the frame that follows gives it no tick
    // hooks.
    EXPECT_EQ(HookLog(), (Lines{"a.OnDeactivate"}));
}

// Notes each enabled change it is told of, with the flag it saw at that moment.
class EnabledLog final : public Component {
public:
    std::vector<std::string> seen;
    void OnEnabledChanged(bool enabled) override {
        // Reading Enabled() inside the hook checks that the flag is set before the hook runs; the
        // other order would add the extra text and fail the comparison.
        seen.push_back(std::string(enabled ? "on" : "off") + (Enabled() == enabled ? "" : " (flag not set yet)"));
    }
};

TEST_F(Lifecycle, EnabledChangedFollowsOnlyRealChangesOfAnAttachedComponent) {
    auto made = MakeComponent<EnabledLog>();
    made->SetEnabled(false);  // not attached yet: nobody to tell
    EXPECT_TRUE(made->seen.empty());
    auto* log = static_cast<EnabledLog*>(scene.CreateObject("A")->AddComponent(std::move(made)));
    // The flag is already false, so no hook runs. The repeated true below is dropped in the same
    // way, which leaves "on" and "off".
    log->SetEnabled(false);
    log->SetEnabled(true);
    log->SetEnabled(true);
    log->SetEnabled(false);
    EXPECT_EQ(log->seen, (Lines{"on", "off"}));
}

TEST_F(Lifecycle, StartRunsInCreationOrderAndOnlyOnce) {
    Object* o1 = scene.CreateObject("1");
    Object* o2 = scene.CreateObject("2");
    // The components are added in the reverse of the objects' order, so b starting before a shows
    // that component order decides.
    auto* second = AddRecorder(*o2, "b");
    auto* first = AddRecorder(*o1, "a");
    (void)first;
    // Switching off and on before the first frame neither loses b's start nor moves it behind a.
    second->SetEnabled(false);
    second->SetEnabled(true);
    world.Frame();
    EXPECT_EQ(HookLines("OnStart"), (Lines{"b.OnStart", "a.OnStart"}));
    o1->SetActive(false);
    o1->SetActive(true);
    world.Frame();
    EXPECT_EQ(HookLines("OnStart").size(), 2u);
}

TEST_F(Lifecycle, DestroyIsDeferredToEndOfFrameWithDeactivateThenDestroy) {
    Object* root = scene.CreateObject("Root");
    Object* child = scene.CreateObject("Child", root);
    AddRecorder(*root, "root");
    AddRecorder(*child, "child");
    Ref<Object> rootRef(root);
    // A Ref turns null when its target is destroyed, so it can still be tested afterwards, where a
    // raw pointer would dangle.
    Ref<testing::Recorder> childRec(child->GetComponent<testing::Recorder>());
    world.Frame();
    HookLog().clear();

    world.Destroy(root);
    EXPECT_TRUE(rootRef);  // still there until the end of the frame
    world.Frame();
    // Objects marked for destruction still get this frame's normal hooks. The whole subtree is
    // then deactivated before either destroy hook runs.
    EXPECT_EQ(HookLog(), (Lines{"root.OnPhysicsStep", "child.OnPhysicsStep", "root.OnFrame", "child.OnFrame",
                                "root.OnLateFrame", "child.OnLateFrame", "root.OnDeactivate", "child.OnDeactivate",
                                "root.OnDestroy", "child.OnDestroy"}));
    EXPECT_FALSE(rootRef);
    EXPECT_EQ(rootRef.Get(), nullptr);
    EXPECT_TRUE(childRec == nullptr);
    EXPECT_TRUE(scene.RootObjects().empty());
    EXPECT_EQ(scene.ObjectCount(), 0u);
    // No entry for a destroyed component may stay in the frame list, or the next frame would call
    // into it.
    EXPECT_EQ(world.FrameListSize(), 0u);
}

TEST_F(Lifecycle, DestroyDuringFrameOfAnotherComponentAndOfItself) {
    struct Killer : Component {
        Object* victim = nullptr;
        void OnFrame() override {
            // The raw pointer is still good here because the hook runs in one frame only: the
            // killer goes at the end of the same frame as its victim.
            GetWorld().Destroy(victim);
            GetWorld().Destroy(&GetObject());
            GetWorld().Destroy(&GetObject());  // a second request is ignored
        }
    };
    Object* victim = scene.CreateObject("Victim");
    Object* killerObject = scene.CreateObject("Killer");
    AddRecorder(*victim, "v");
    killerObject->AddComponent<Killer>()->victim = victim;
    world.Frame();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    EXPECT_EQ(HookLines("OnDestroy"), (Lines{"v.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyComponentAlone) {
    Object* o = scene.CreateObject("A");
    auto* a = AddRecorder(*o, "a");
    AddRecorder(*o, "b");
    Ref<testing::Recorder> ref(a);
    world.Destroy(a);
    world.Frame();
    EXPECT_FALSE(ref);
    ASSERT_EQ(o->Components().size(), 1u);
    EXPECT_EQ(HookLines("OnDestroy"), (Lines{"a.OnDestroy"}));
    // The destroyed component still has its OnFrame in this frame, since its removal waits for the
    // end.
    EXPECT_EQ(HookLines("OnFrame"), (Lines{"a.OnFrame", "b.OnFrame"}));
}

// Destroy is paired with create: a component that never had OnCreate gets no OnDestroy either.
TEST_F(Lifecycle, NeverActivatedObjectGetsNoDestroyHook) {
    Object* o = scene.CreateObject("A");
    o->SetActive(false);
    AddRecorder(*o, "a");
    world.Destroy(o);
    world.Frame();
    EXPECT_TRUE(HookLog().empty());
}

TEST_F(Lifecycle, CreationBatchHoldsHooksUntilEveryObjectExists) {
    struct Peer : Component {
        std::string seen;
        void OnCreate() override {
            Object* other = GetWorld().FindObject("Second");
            seen = other && other->GetComponent<Peer>() ? "found" : "missing";
        }
    };
    // Without the batch the first peer's OnCreate would run inside AddComponent, before Second
    // exists, and note "missing".
    world.BeginCreationBatch();
    Object* first = scene.CreateObject("First");
    auto* peer = first->AddComponent<Peer>();
    scene.CreateObject("Second")->AddComponent<Peer>();
    EXPECT_TRUE(peer->seen.empty());
    world.EndCreationBatch();
    EXPECT_EQ(peer->seen, "found");
}

TEST_F(Lifecycle, HookThatDeactivatesItsOwnObjectDuringActivation) {
    struct SelfOff : Component {
        void OnActivate() override { GetObject().SetActive(false); }
    };
    Object* o = scene.CreateObject("A");
    o->SetActive(false);
    // Added ahead of the recorder, so its hook switches the object off before the recorder's turn
    // comes.
    o->AddComponent<SelfOff>();
    AddRecorder(*o, "later");
    o->SetActive(true);
    EXPECT_FALSE(o->ActiveInHierarchy());
    // The later component never saw the object active, so it was never created.
    EXPECT_TRUE(HookLog().empty());
    world.Frame();
    EXPECT_TRUE(HookLog().empty());
}

TEST_F(Lifecycle, ExceptionsInHooksAreLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void OnFrame() override { throw std::runtime_error("boom"); }
        void OnStart() override { throw std::runtime_error("bad start"); }
    };
    LogCapture capture;
    scene.CreateObject("T")->AddComponent<Thrower>();
    AddRecorder(*scene.CreateObject("R"), "r");
    world.Frame();
    EXPECT_EQ(HookLines("OnFrame"), (Lines{"r.OnFrame"}));
    // OnFrame ran although OnStart had thrown, so a failed start does not take the component out
    // of the frame.
    EXPECT_TRUE(capture.HasSubstring("OnFrame on \"T\": boom"));
    EXPECT_TRUE(capture.HasSubstring("bad start"));
}

TEST_F(Lifecycle, WorldTeardownRunsDeactivateAndDestroy) {
    {
        ManualClock c;
        // Declared after the clock and so destroyed before it; leaving the block runs the teardown
        // hooks.
        World w(&c);
        AddRecorder(*w.CreateObject("A"), "a");
    }
    // No frame ran, so start is missing, yet deactivate and destroy still follow create and
    // activate.
    EXPECT_EQ(HookLog(), (Lines{"a.OnCreate", "a.OnActivate", "a.OnDeactivate", "a.OnDestroy"}));
}

TEST_F(Lifecycle, ListsOnlyHooksATypeOverrides) {
    struct FrameOnly : Component {
        void OnFrame() override {}
    };
    struct Nothing : Component {};
    Object* o = scene.CreateObject("A");
    o->AddComponent<FrameOnly>();
    o->AddComponent<Nothing>();
    // Two components were added but just one overrides OnFrame, so the other costs the frame loop
    // no call.
    EXPECT_EQ(world.FrameListSize(), 1u);
    EXPECT_EQ(TickHooksOf<FrameOnly>(), kHookFrame);
    EXPECT_EQ(TickHooksOf<Nothing>(), 0);
    EXPECT_EQ(TickHooksOf<testing::Recorder>(), kHookAllTicks);
}

}  // namespace
}  // namespace echo
