// The Animator's graph: pose motions over bones found by name, states blended by a float
// parameter, cross-fades, transitions on bools, floats and triggers, one-shots that return.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo {
namespace {

/// A motion turning bone about X from the first key's degrees to the last's, linearly.
AnimMotion Swing(const std::string& name, const std::string& bone, std::vector<glm::vec2> keys, float length,
                 bool loop) {
    AnimMotion motion;
    motion.name = name;
    motion.length = length;
    motion.loop = loop;
    AnimCurve curve;
    curve.bone = bone;
    curve.smooth = false;
    for (glm::vec2 key : keys) curve.keys.emplace_back(key.x, key.y, 0.0f, 0.0f);
    motion.curves.push_back(curve);
    return motion;
}

/// A motion holding bone at degrees about X.
AnimMotion Hold(const std::string& name, float degrees, const std::string& bone = "Arm") {
    return Swing(name, bone, {{0.0f, degrees}}, 1.0f, true);
}

AnimState Single(const std::string& name, const std::string& motion) {
    AnimState state;
    state.name = name;
    state.motion = motion;
    return state;
}

AnimTransition Go(const std::string& from, const std::string& to, std::vector<std::string> conditions,
                  float duration = 0.0f, float exitTime = -1.0f) {
    AnimTransition transition;
    transition.from = from;
    transition.to = to;
    transition.conditions = std::move(conditions);
    transition.duration = duration;
    transition.exitTime = exitTime;
    return transition;
}

class AnimGraph : public ::testing::Test {
protected:
    AnimGraph() = default;

    /// "Model" with the Animator and a body "Body/Arm"; the Animator's hooks run when it activates.
    Animator* MakeModel() {
        model = world.CreateObject("Model");
        model->SetActive(false);
        Object* body = world.CreateObject("Body");
        body->SetParent(model, false);
        arm = world.CreateObject("Arm");
        arm->SetParent(body, false);
        arm->GetTransform().SetLocalPosition({0.2f, 1.4f, 0.0f});
        animator = model->AddComponent<Animator>();
        return animator;
    }
    void Start() { model->SetActive(true); }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    static float Pitch(const Object* object) {
        float x = object->GetTransform().LocalEulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    }

    LogCapture log;
    ManualClock clock{0.25};
    World world{&clock};
    Object* model = nullptr;
    Object* arm = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimGraph, MotionsSampleLoopAndHold) {
    MakeModel();
    // Up to 90 degrees in half a second and back, looping; and a one-shot that holds its end.
    animator->motions.push_back(Swing("Wave", "Arm", {{0.0f, 0.0f}, {0.5f, 90.0f}, {1.0f, 0.0f}}, 1.0f, true));
    animator->motions.push_back(Swing("Raise", "Arm", {{0.0f, 0.0f}, {1.0f, 60.0f}}, 1.0f, false));
    AnimMotion lift;
    lift.name = "Lift";
    AnimCurve up;
    up.bone = "Arm";
    up.property = AnimProperty::Position;
    up.smooth = false;
    up.keys = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.4f, 0.0f}};
    lift.curves.push_back(up);
    lift.loop = false;
    animator->motions.push_back(lift);
    animator->states = {Single("Idle", "Wave"), Single("Raise", "Raise"), Single("Lift", "Lift")};
    Start();

    Frames(1);
    EXPECT_NEAR(Pitch(arm), 45.0f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 90.0f, 1e-3f);
    Frames(3);  // 1.25 s: wrapped round to a quarter
    EXPECT_NEAR(Pitch(arm), 45.0f, 1e-3f);
    EXPECT_NEAR(animator->NormalizedTime(), 1.25f, 1e-5f);

    animator->Play("Raise");
    Frames(2);
    EXPECT_NEAR(Pitch(arm), 30.0f, 1e-3f);
    Frames(6);  // held at its end
    EXPECT_NEAR(Pitch(arm), 60.0f, 1e-3f);

    // Positions are offsets from the rest position; bones without a curve go back to rest.
    animator->Play("Lift");
    Frames(2);
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 1.6f, 1e-5f);
    EXPECT_NEAR(Pitch(arm), 0.0f, 1e-3f);
    EXPECT_EQ(animator->Rig().SlotCount(), 1u);
}

TEST_F(AnimGraph, EveryBodyWithTheBoneNamesMovesAndHiddenOnesAreLeftAlone) {
    MakeModel();
    Object* other = world.CreateObject("OtherBody");
    other->SetParent(model, false);
    Object* otherArm = world.CreateObject("Arm");
    otherArm->SetParent(other, false);
    Object* hidden = world.CreateObject("HiddenBody");
    hidden->SetParent(model, false);
    hidden->SetActive(false);
    Object* hiddenArm = world.CreateObject("Arm");
    hiddenArm->SetParent(hidden, false);
    animator->motions.push_back(Hold("Idle", 30.0f));
    animator->states = {Single("Idle", "Idle")};
    Start();
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 30.0f, 1e-3f);
    EXPECT_NEAR(Pitch(otherArm), 30.0f, 1e-3f);
    EXPECT_NEAR(Pitch(hiddenArm), 0.0f, 1e-3f);
    EXPECT_EQ(animator->Rig().BoneCount(), 3u);
    hidden->SetActive(true);
    Frames(1);
    EXPECT_NEAR(Pitch(hiddenArm), 30.0f, 1e-3f);
}

TEST_F(AnimGraph, ABoneDestroyedWhileBoundIsSkippedAndTheRestKeepMoving) {
    MakeModel();
    Object* other = world.CreateObject("OtherBody");
    other->SetParent(model, false);
    Object* otherArm = world.CreateObject("Arm");
    otherArm->SetParent(other, false);
    animator->motions.push_back(Swing("Idle", "Arm", {{0.0f, 0.0f}, {1.0f, 40.0f}}, 1.0f, true));
    animator->states = {Single("Idle", "Idle")};
    Start();
    Frames(1);
    world.Destroy(other);
    Frames(1);  // freed at the end of this frame
    Frames(1);  // the pose is written again with one arm gone (0.75 s in)
    EXPECT_GT(std::abs(Pitch(arm)), 1.0f);
    EXPECT_EQ(animator->Rig().BoneCount(), 2u) << "still bound; the freed one is skipped";
}

TEST_F(AnimGraph, CopiesShareEqualMotionsYetPoseTheirOwnBonesAndEachLogsItsFaults) {
    // Two copies with the same motions, one with other motions, one with the same faulty curve
    // as another: each poses by its own motions and each faulty one says so.
    const float holds[] = {30.0f, 30.0f, -20.0f, 10.0f, 10.0f};
    std::vector<Object*> arms;
    for (std::size_t copy = 0; copy < std::size(holds); ++copy) {
        MakeModel();
        animator->motions = {Hold("Idle", holds[copy])};
        if (copy >= 3) {
            animator->motions.push_back(Hold("Broken", 5.0f));
            animator->motions.back().curves.push_back(AnimCurve{});
            animator->motions.back().curves.back().bone = "Arm";
        }
        animator->states = {Single("Idle", "Idle")};
        Start();
        arms.push_back(arm);
    }
    Frames(1);
    for (std::size_t copy = 0; copy < std::size(holds); ++copy)
        EXPECT_NEAR(Pitch(arms[copy]), holds[copy], 1e-3f) << copy;
    EXPECT_EQ(log.Count("Animator on Model: motion \"Broken\" has a curve of \"Arm\" without keys"), 2);
}

TEST_F(AnimGraph, TransitionsCrossFadeThePose) {
    MakeModel();
    animator->motions = {Hold("Idle", 0.0f), Hold("Run", 80.0f)};
    animator->states = {Single("Idle", "Idle"), Single("Run", "Run")};
    animator->transitions = {Go("Idle", "Run", {"isRunning"}, 1.0f), Go("Run", "Idle", {"!isRunning"}, 0.5f)};
    Start();
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetBool("isRunning", true);
    Frames(1);  // the transition fires: the fade starts from the idle pose
    EXPECT_EQ(animator->CurrentState(), "Run");
    EXPECT_EQ(animator->PreviousState(), "Idle");
    EXPECT_NEAR(Pitch(arm), 0.0f, 1e-3f);
    Frames(2);
    EXPECT_FLOAT_EQ(animator->BlendWeight(), 0.5f);
    EXPECT_NEAR(Pitch(arm), 40.0f, 1e-2f);
    Frames(2);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_NEAR(Pitch(arm), 80.0f, 1e-3f);

    // Cut short half-way back, a new fade starts from where the bones are, without a jump.
    animator->SetBool("isRunning", false);
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    const float halfWay = Pitch(arm);
    EXPECT_NEAR(halfWay, 40.0f, 1e-2f);
    animator->SetBool("isRunning", true);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Run");
    EXPECT_NEAR(Pitch(arm), halfWay, 1e-2f);
}

TEST_F(AnimGraph, ATriggerPlaysAOneShotThatReturnsByExitTime) {
    MakeModel();
    animator->motions = {Hold("Idle", 0.0f), Hold("Run", 20.0f),
                         Swing("Jump", "Arm", {{0.0f, 0.0f}, {0.5f, 90.0f}}, 0.5f, false)};
    animator->states = {Single("Idle", "Idle"), Single("Run", "Run"), Single("Jump", "Jump")};
    animator->transitions = {Go("*", "Jump", {"jump"}), Go("Jump", "Run", {"isRunning"}, 0.0f, 1.0f),
                             Go("Jump", "Idle", {}, 0.0f, 1.0f)};
    Start();
    Frames(1);
    animator->SetTrigger("jump");
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Jump");
    EXPECT_FALSE(animator->GetTrigger("jump"));  // used up by the transition
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 45.0f, 1e-3f);
    EXPECT_EQ(animator->CurrentState(), "Jump");
    Frames(1);  // played once through: back to the state the bools ask for
    EXPECT_EQ(animator->CurrentState(), "Idle");

    animator->SetBool("isRunning", true);
    animator->SetTrigger("jump");
    Frames(3);
    EXPECT_EQ(animator->CurrentState(), "Run");
    // A trigger no transition takes stays set until one does.
    animator->Play("Idle");
    animator->SetTrigger("land");
    Frames(2);
    EXPECT_TRUE(animator->GetTrigger("land"));
}

TEST_F(AnimGraph, AStateBlendsItsMotionsByAFloatParameter) {
    MakeModel();
    animator->motions = {Swing("Walk", "Arm", {{0.0f, 0.0f}}, 1.0f, true),
                         Swing("Sprint", "Arm", {{0.0f, 90.0f}}, 0.5f, true)};
    AnimState run;
    run.name = "Run";
    run.blendParameter = "speed";
    run.blend = {{"Sprint", 10.0f}, {"Walk", 2.0f}};  // listed in any order
    animator->states = {run};
    animator->initialState = "Run";
    Start();

    struct Case {
        float speed;
        float degrees;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 0.0f}, {2.0f, 0.0f}, {6.0f, 45.0f}, {10.0f, 90.0f}, {30.0f, 90.0f}}) {
        animator->SetFloat("speed", c.speed);
        Frames(1);
        EXPECT_NEAR(Pitch(arm), c.degrees, 1e-2f) << "speed " << c.speed;
    }
    // The phase runs at the mixed length: 4 frames of 0.25 s at the sprint's 0.5 s are two plays.
    animator->Play("Other");
    animator->Play("Run");
    animator->SetFloat("speed", 10.0f);
    Frames(4);
    EXPECT_NEAR(animator->NormalizedTime(), 2.0f, 1e-4f);
}

TEST_F(AnimGraph, FloatConditionsAndPlayFade) {
    MakeModel();
    animator->motions = {Hold("Idle", 0.0f), Hold("Fall", 60.0f), Hold("Die", 90.0f)};
    animator->states = {Single("Idle", "Idle"), Single("Fall", "Fall"), Single("Die", "Die")};
    animator->transitions = {Go("Idle", "Fall", {"height > 2.5", "height < 10"}), Go("Fall", "Idle", {"height < 0.5"})};
    animator->playFade = 0.5f;
    Start();
    animator->SetFloat("height", 2.5f);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetFloat("height", 12.0f);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetFloat("height", 3.0f);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Fall");
    animator->SetFloat("height", 0.0f);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Idle");

    // Play changes the state at once; the bones glide there over playFade.
    animator->Play("Die");
    EXPECT_EQ(animator->CurrentState(), "Die");
    EXPECT_EQ(animator->BlendWeight(), 1.0f);
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 45.0f, 1e-2f);
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 90.0f, 1e-3f);
}

TEST_F(AnimGraph, FaultsInTheGraphAreLoggedAndNothingBreaks) {
    MakeModel();
    AnimMotion empty;
    empty.name = "Empty";
    AnimCurve bare;
    bare.bone = "Arm";
    empty.curves.push_back(bare);
    animator->motions = {Hold("Idle", 10.0f), empty, Hold("Ghost", 5.0f, "NoSuchBone")};
    animator->states = {Single("Idle", "Idle"), Single("Broken", "Missing"), Single("Empty", "Empty")};
    animator->transitions = {Go("Nowhere", "Idle", {}), Go("Idle", "Lost", {"flag"}),
                             Go("Idle", "Broken", {"speed >> x"})};
    Start();
    animator->SetBool("flag", false);
    Frames(1);
    EXPECT_EQ(log.Count("Animator on Model: motion \"Empty\" has a curve of \"Arm\" without keys"), 1);
    EXPECT_EQ(log.Count("Animator on Model: no bone \"NoSuchBone\""), 1);
    EXPECT_EQ(log.Count("Animator on Model: state \"Broken\" has no motion \"Missing\""), 1);
    EXPECT_EQ(log.Count("Animator on Model: transition from unknown state \"Nowhere\""), 1);
    EXPECT_EQ(log.Count("Animator on Model: transition to unknown state \"Lost\""), 1);
    EXPECT_EQ(log.Count("Animator on Model: condition \"speed >> x\" is not understood"), 1);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    EXPECT_NEAR(Pitch(arm), 10.0f, 1e-3f);

    // A state outside the graph holds the pose; a state without a motion rests.
    animator->Play("Swim");
    EXPECT_EQ(log.Count("Animator on Model: no state \"Swim\""), 1);
    Frames(2);
    EXPECT_NEAR(Pitch(arm), 10.0f, 1e-3f);
    animator->Play("Broken");
    Frames(1);
    EXPECT_NEAR(Pitch(arm), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace echo
