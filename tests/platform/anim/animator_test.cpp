// The Animator: states by name, cross-fades, parameters, and transform clips played while enabled.

#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo {
namespace {

// Builds Animators in a world with 0.25 s frames, so four frames make one second and the expected
// blends are exact fractions. door is set only by MakeGate.
class AnimatorWorld : public ::testing::Test {
protected:
    AnimatorWorld() = default;
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    /// A gate: its door child slides 3 up over 1 s in state "Open" and turns 90 degrees.
    Animator* MakeGate(bool enabled) {
        Object* gate = world.CreateObject("Gate");
        gate->SetActive(false);  // set up like a scene: fields first, hooks when it activates
        door = world.CreateObject("Door");
        door->SetParent(gate, false);
        door->GetTransform().SetLocalPosition({0, 1, 0});
        auto* animator = gate->AddComponent<Animator>();
        // Enabled or not is decided before activation, so a gate made disabled does not begin its
        // clip.
        animator->SetEnabled(enabled);
        animator->initialState = "Open";
        AnimatorClip slide;
        slide.state = "Open";
        slide.target = "Door";
        slide.animatePosition = true;
        // The clip's position is the end point in the parent's space, not an offset: from y = 1
        // the door travels 3 to reach y = 4.
        slide.localPosition = {0, 4, 0};
        slide.animateRotation = true;
        slide.localEulerAngles = {0, 90, 0};
        slide.duration = 1.0f;
        // The vector holds a copy, so later changes have to go through animator->clips, not this
        // local.
        animator->clips.push_back(slide);
        gate->SetActive(true);
        return animator;
    }

    LogCapture log;
    ManualClock clock{0.25};
    World world{&clock};
    Object* door = nullptr;
};

TEST_F(AnimatorWorld, PlaysStatesByName) {
    // This Animator has no states or motions defined; state names are accepted as they come,
    // starting from "Idle".
    auto* animator = world.CreateObject("Model")->AddComponent<Animator>();
    EXPECT_EQ(animator->CurrentState(), "Idle");
    Frames(2);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.5f);
    animator->Play("Run");
    EXPECT_EQ(animator->CurrentState(), "Run");
    EXPECT_EQ(animator->StateTime(), 0.0f);
    EXPECT_EQ(animator->BlendWeight(), 1.0f);
    Frames(1);
    animator->Play("Run");  // already playing: keeps its time
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.25f);
}

TEST_F(AnimatorWorld, CrossFadeBlendsOverTime) {
    auto* animator = world.CreateObject("Model")->AddComponent<Animator>();
    animator->CrossFade("Dance", 1.0f);
    EXPECT_EQ(animator->CurrentState(), "Dance");
    EXPECT_EQ(animator->PreviousState(), "Idle");
    EXPECT_TRUE(animator->IsInTransition());
    // The current state changes at once while the weight starts at 0 and grows with time: two
    // frames are 0.5 s of the one-second fade, giving 0.5.
    EXPECT_EQ(animator->BlendWeight(), 0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(animator->BlendWeight(), 0.5f);
    Frames(2);
    EXPECT_EQ(animator->BlendWeight(), 1.0f);
    EXPECT_FALSE(animator->IsInTransition());
    // Once the fade is complete the previous state is forgotten, and its name reads as empty.
    EXPECT_EQ(animator->PreviousState(), "");
    animator->CrossFade("Die", 0.0f);  // no fade time: at once
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->CurrentState(), "Die");
}

TEST_F(AnimatorWorld, ParametersKeepTheirValues) {
    auto* animator = world.CreateObject("Model")->AddComponent<Animator>();
    EXPECT_EQ(animator->GetFloat("speed"), 0.0f);
    EXPECT_FALSE(animator->GetBool("isRunning"));
    EXPECT_FALSE(animator->GetTrigger("Jump"));
    animator->SetFloat("speed", 7.5f);
    animator->SetBool("isRunning", true);
    animator->SetTrigger("Jump");
    // Setting a trigger twice does not count up: the single reset below clears it.
    animator->SetTrigger("Jump");
    // With no transition to use the trigger up, running frames leaves it set.
    Frames(3);
    EXPECT_EQ(animator->GetFloat("speed"), 7.5f);
    EXPECT_TRUE(animator->GetBool("isRunning"));
    EXPECT_TRUE(animator->GetTrigger("Jump"));  // set until reset
    animator->ResetTrigger("Jump");
    animator->ResetTrigger("Land");  // never set: nothing happens
    EXPECT_FALSE(animator->GetTrigger("Jump"));
    animator->SetBool("isRunning", false);
    EXPECT_FALSE(animator->GetBool("isRunning"));
}

TEST_F(AnimatorWorld, ADisabledGateStaysShutUntilEnabled) {
    Animator* animator = MakeGate(false);
    // Four frames would be the clip's whole length, yet neither the door nor the state's time
    // moves while disabled.
    Frames(4);
    EXPECT_EQ(door->GetTransform().LocalPosition(), glm::vec3(0, 1, 0));
    EXPECT_EQ(animator->StateTime(), 0.0f);

    animator->SetEnabled(true);
    Frames(2);  // half of the one-second clip
    // The clip begins on enabling, not at activation: 0.5 s of 1 s gives 1 + 3 * 0.5 = 2.5, and
    // half of 90 degrees.
    EXPECT_NEAR(door->GetTransform().LocalPosition().y, 2.5f, 1e-5f);
    EXPECT_NEAR(door->GetTransform().LocalEulerAngles().y, 45.0f, 1e-3f);
    // This brings the state to 1.5 s, past the clip's end; progress stops at 1, so the door does
    // not overshoot.
    Frames(4);  // held at the end
    EXPECT_NEAR(door->GetTransform().LocalPosition().y, 4.0f, 1e-5f);
    EXPECT_NEAR(door->GetTransform().LocalEulerAngles().y, 90.0f, 1e-3f);

    // Disabled mid-way, a clip stops where it is.
    animator->Play("Closed");
    animator->SetEnabled(false);
    door->GetTransform().SetLocalPosition({0, 1, 0});
    Frames(2);
    EXPECT_EQ(door->GetTransform().LocalPosition(), glm::vec3(0, 1, 0));
}

TEST_F(AnimatorWorld, ClipsStartFromWhereTheirObjectIsWhenTheStateBegins) {
    Animator* animator = MakeGate(true);
    // MakeGate has already activated the gate with "Open" as its initial state, so both the field
    // and the playing state are moved to "Closed". That state has no clip, which leaves the door
    // free to be placed by hand.
    animator->initialState = "Closed";
    animator->Play("Closed");
    Frames(1);
    door->GetTransform().SetLocalPosition({0, 2, 0});
    animator->Play("Open");
    Frames(2);
    // The start is taken when "Open" begins, so the path is 2 + (4 - 2) * 0.5 = 3. Starting from
    // the door's original y = 1 would give 2.5 instead.
    EXPECT_NEAR(door->GetTransform().LocalPosition().y, 3.0f, 1e-5f);  // halfway from 2 to 4
}

TEST_F(AnimatorWorld, ZeroDurationJumpsAndAMissingTargetIsReportedOnce) {
    Animator* animator = MakeGate(true);
    // Changed after activation but before the first frame, and still honoured. A zero duration
    // puts the door at its end position without any interpolation.
    animator->clips[0].duration = 0.0f;
    AnimatorClip lost;
    lost.state = "Open";
    lost.target = "NoSuchChild";
    lost.animatePosition = true;
    animator->clips.push_back(lost);
    // Its target is left unset, so the clip moves the Animator's own object. It comes after the
    // clip with the missing target to show that one bad clip does not stop the next.
    AnimatorClip own;
    own.state = "Open";
    own.animatePosition = true;
    own.localPosition = {5, 0, 0};
    own.duration = 0.0f;
    animator->clips.push_back(own);
    Frames(3);
    EXPECT_EQ(door->GetTransform().LocalPosition(), glm::vec3(0, 4, 0));
    EXPECT_EQ(animator->GetTransform().LocalPosition(), glm::vec3(5, 0, 0));
    // Three frames ran with the target missing, but the message appears once rather than once per
    // frame.
    EXPECT_EQ(log.Count("Animator on Gate: clip of state \"Open\" has no object \"NoSuchChild\""), 1);
}

}  // namespace
}  // namespace echo
