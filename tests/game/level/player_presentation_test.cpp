// The character's look: the animation feed from speed and flags, the one-off states, the jump
// trigger, the model choice from "SelectChar", and the small scene utilities (billboard,
// rotators, frame limiter).

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/game_components.h"
#include "game/level/billboard.h"
#include "game/level/bob_this.h"
#include "game/level/char_changer.h"
#include "game/level/frame_limiter.h"
#include "game/level/player_anim.h"
#include "game/level/player_sound_controller.h"
#include "game/level/rotate_sprite.h"
#include "game/level/rotate_this.h"
#include "game/shared/preference_keys.h"
#include "platform/anim/animator.h"
#include "platform/core/clock.h"
#include "platform/core/frame_pacing.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/storage/preferences_store.h"
#include "tests/game/game_test_support.h"
#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

// Sets up a headless world whose manual clock advances one physics step per frame, so the tests
// can reason in steps. A test puts objects in the scene, sets the inputs (a velocity, a key, a
// stored choice), lets Frames run the world and then reads the components. MakeCharacter fills the
// shared character pointers; they stay null in tests that do not call it. GoogleTest builds a new
// fixture for each test, so nothing in these members carries over.
class Presentation : public ::testing::Test {
protected:
    Presentation() {
        RegisterGameComponents();
        physics.Attach(world);
        input.SetSource(&taps);
        input.Attach(world);
        scene = &world.CreateScene("Level1");
    }
    // The body of a destructor runs before members are destroyed, so both systems detach while the
    // world still exists. As members they are declared after the world and would otherwise be
    // destroyed before it.
    ~Presentation() override {
        input.Detach();
        physics.Detach();
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }

    /// A character: body without gravity (it keeps the velocity it is given), walker, PlayerAnim,
    /// and a "ModelRoot" child holding the model's Animator.
    void MakeCharacter() {
        player = scene->CreateObject("Player");
        // Inactive until every part is in place, so PlayerAnim first becomes active with the
        // walker and the model's Animator already there to be found.
        player->SetActive(false);
        body = player->AddComponent<Rigidbody>();
        body->useGravity = false;
        walker = player->AddComponent<WalkerController>();
        walker->SetEnabled(false);  // nothing steers it; the test raises its jump event
        anim = player->AddComponent<PlayerAnim>();
        Object* modelRoot = scene->CreateObject("ModelRoot", player);
        animator = scene->CreateObject("Model", modelRoot)->AddComponent<Animator>();
        player->SetActive(true);
    }

    test::TempPreferences prefs;
    // Declared before the world, which is given its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the world.
    ManualClock clock{World::kFixedDeltaTime};
    World world{&clock};
    PhysicsWorld physics;
    test::KeyTaps taps;
    InputSystem input;
    Scene* scene = nullptr;
    Object* player = nullptr;
    Rigidbody* body = nullptr;
    WalkerController* walker = nullptr;
    PlayerAnim* anim = nullptr;
    Animator* animator = nullptr;
};

TEST_F(Presentation, HorizontalSpeedDecidesBetweenIdleAndRunning) {
    MakeCharacter();
    struct Case {
        glm::vec3 velocity;
        bool running;
    };
    // Only x and z count. For {3, 5, -4} the speed is sqrt(9 + 16) = 5, whatever the vertical 5,
    // and the animator receives 5 * 1.5 = 7.5. Running needs more than about 0.01.
    const std::vector<Case> cases = {
        {{0.02f, 0.0f, 0.0f}, true},
        {{0.0f, -9.0f, 0.0f}, false},  // falling straight down
                                       // stands still
        {{0.01f, 0.0f, 0.0f}, false},  // the float nearest 0.01 lies just below it
        {{0.0f, 0.0f, 0.0100001f}, true},
        {{3.0f, 5.0f, -4.0f}, true},
        {{0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        // Only a label for failures, not a speed: falling and standing still both read 0, and the
        // diagonal case reads -1.
        SCOPED_TRACE(c.velocity.x + c.velocity.z);
        body->SetVelocity(c.velocity);
        Frames(1);
        const float horizontal = std::sqrt(c.velocity.x * c.velocity.x + c.velocity.z * c.velocity.z);
        EXPECT_FLOAT_EQ(anim->speed, horizontal);
        EXPECT_EQ(anim->isRunning, c.running);
        EXPECT_EQ(anim->isIdle, !c.running);
        EXPECT_FLOAT_EQ(animator->GetFloat("speed"), horizontal * 1.5f);
        EXPECT_EQ(animator->GetBool("isRunning"), c.running);
        EXPECT_EQ(animator->GetBool("isIdle"), !c.running);
    }
    anim->isSwimming = true;
    Frames(1);
    EXPECT_TRUE(animator->GetBool("isSwimming"));
    // Clearing the flag must reach the animator too; a feed that only ever set it would leave the
    // model swimming.
    anim->isSwimming = false;
    Frames(1);
    EXPECT_FALSE(animator->GetBool("isSwimming"));
}

TEST_F(Presentation, OneOffStatesPlayAtOnceAndTheTKeySwims) {
    MakeCharacter();
    Frames(1);
    EXPECT_EQ(anim->animator.Get(), animator);  // found below ModelRoot
    for (const char* state : {"Dance", "Die", "Run"}) {
        if (std::string(state) == "Dance") anim->Dance();
        if (std::string(state) == "Die") anim->Die();
        if (std::string(state) == "Run") anim->Run();
        // No frame runs between the call and this check, so the state has to be played within the
        // call itself.
        EXPECT_EQ(animator->CurrentState(), state);
        EXPECT_EQ(anim->LastPlayedState(), state);
    }
    taps.Queue(Key::T, true);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Swim");
    Frames(3);  // held: pressed only once
    // Moves the animator off "Swim" while T is still down. Without this, a second Swim from the
    // held key could not be told from the first.
    animator->Play("Idle");
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST_F(Presentation, TheWalkersJumpSetsTheTriggerWhileActive) {
    MakeCharacter();
    Frames(1);
    walker->OnJump.Raise(glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_TRUE(animator->GetTrigger("jump"));
    // Clears the first jump's trigger; otherwise the check after deactivation would still see it.
    animator->ResetTrigger("jump");

    player->SetActive(false);
    walker->OnJump.Raise(glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_FALSE(animator->GetTrigger("jump"));
    player->SetActive(true);  // subscribed again, once
    walker->OnJump.Raise(glm::vec3(0.0f, 10.0f, 0.0f));
    EXPECT_TRUE(animator->GetTrigger("jump"));
}

// There is no ModelRoot, Animator or walker here. T takes the swim path without an animator, and
// Die comes after it, so the last played state must be "Die" and not the swim.
TEST_F(Presentation, WithoutAModelTheFeedStillRuns) {
    player = scene->CreateObject("Player");
    body = player->AddComponent<Rigidbody>();
    body->useGravity = false;
    anim = player->AddComponent<PlayerAnim>();
    body->SetVelocity({1.0f, 0.0f, 0.0f});
    taps.Queue(Key::T, true);
    Frames(2);
    anim->Die();
    EXPECT_TRUE(anim->isRunning);
    EXPECT_EQ(anim->LastPlayedState(), "Die");
}

TEST_F(Presentation, TheStoredChoicePicksTheModelAndTheVoice) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        bool male;
    };
    // Nothing stored means male; otherwise only the exact text "male" does. The comparison is
    // case-sensitive, so "Male" gives the female model just as "robot" does.
    const std::vector<Case> cases = {{nullptr, true}, {"male", true},  {"female", false},
                                     {"", false},     {"Male", false}, {"robot", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        // Each pass ends by storing the opposite choice, so the store is emptied before the next
        // case.
        PreferencesStore::Current().DeleteAll();
        if (c.stored) PreferencesStore::Current().SetString(kSelectCharKey, c.stored);
        Object* root = scene->CreateObject("Character");
        root->SetActive(false);
        auto* sound = root->AddComponent<PlayerSoundController>();
        // Starts at the wrong value, so the check below passes only if CharChanger writes the
        // flag.
        sound->maleSound = !c.male;
        auto* changer = root->AddComponent<CharChanger>();
        Object* parts[4];
        const char* names[4] = {"MaleSkin", "MaleHead", "FemaleSkin", "FemaleHead"};
        for (int k = 0; k < 4; ++k) parts[k] = scene->CreateObject(names[k], root);
        changer->maleSkin = Ref<Object>(parts[0]);
        changer->maleHead = Ref<Object>(parts[1]);
        changer->femaleSkin = Ref<Object>(parts[2]);
        changer->femaleHead = Ref<Object>(parts[3]);
        changer->soundController = Ref<PlayerSoundController>(sound);
        // Index 0 or 2 is the chosen skin. It starts hidden while both parts of the other model
        // start visible, so the changer has to show one and hide two.
        parts[c.male ? 0 : 2]->SetActive(false);  // the choice wins over how the model was left
        root->SetActive(true);
        Frames(1);
        EXPECT_EQ(sound->maleSound, c.male);
        EXPECT_EQ(parts[0]->ActiveSelf(), c.male);
        EXPECT_EQ(parts[1]->ActiveSelf(), c.male);
        EXPECT_EQ(parts[2]->ActiveSelf(), !c.male);
        EXPECT_EQ(parts[3]->ActiveSelf(), !c.male);
        // Applied once: a later change waits for the next level.
        PreferencesStore::Current().SetString(kSelectCharKey, c.male ? "female" : "male");
        Frames(2);
        EXPECT_EQ(parts[0]->ActiveSelf(), c.male);
        // Removes this case's character before the next one is built; the pointers in parts are
        // not used after this.
        world.Destroy(root);
        Frames(1);
    }
}

TEST_F(Presentation, RotatorsTurnAboutTheirOwnAxesEveryPhysicsStep) {
    struct Case {
        const char* what;
        glm::vec3 axis;
    };
    Object* spinner = scene->CreateObject("Spinner");
    Object* tumbler = scene->CreateObject("Tumbler");
    Object* sprite = scene->CreateObject("Sprite");
    // A quarter turn about z points the object's own y along world -x. From an unrotated start,
    // turning about own or world axes would give the same result and the test could not tell them
    // apart.
    const glm::quat start = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    for (Object* o : {spinner, tumbler, sprite}) o->GetTransform().SetLocalRotation(start);
    spinner->AddComponent<RotateThis>()->rotateSpeed = 10.0f;
    auto* tumble = tumbler->AddComponent<RotateThis>();
    tumble->rotateSpeed = 10.0f;
    // With this flag the turn is about the object's own x axis, as the expected rotation below
    // shows.
    tumble->rotateYpos = true;
    sprite->AddComponent<RotateSprite>();
    Frames(50);  // one second of steps
    ASSERT_EQ(world.PhysicsStepCount(), 50u);
    // The added turn is multiplied on the right, which makes it a turn about the object's own
    // axis. A speed of 10 gives 10 degrees in the one second; the sprite, left at its default,
    // gives 50, or 1 degree per step.
    const std::vector<std::pair<Object*, glm::quat>> expected = {
        {spinner, start * glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0))},
        {tumbler, start * glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0))},
        {sprite, start * glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 0, 1))},
    };
    for (const auto& [object, rotation] : expected) {
        SCOPED_TRACE(object->Name());
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // is the cosine of half the angle between them, so 1e-5 allows about half a degree.
        EXPECT_NEAR(std::abs(glm::dot(object->GetTransform().LocalRotation(), rotation)), 1.0f, 1e-5f);
    }
}

TEST_F(Presentation, ABobberFloatsAboutItsStartHeightOncePerPeriod) {
    Object* bob = scene->CreateObject("Bob");
    bob->GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    auto* bobber = bob->AddComponent<BobThis>();
    bobber->amplitude = 0.2f;
    bobber->period = 1.0f;
    float highest = -1e9f, lowest = 1e9f;
    for (int k = 0; k < 50; ++k) {  // one period of steps
        Frames(1);
        const glm::vec3 at = bob->GetTransform().LocalPosition();
        highest = std::max(highest, at.y);
        lowest = std::min(lowest, at.y);
        // Compared exactly: the bob may not touch x or z at all, not even by rounding.
        EXPECT_EQ(at.x, 1.0f);
        EXPECT_EQ(at.z, 3.0f);
    }
    // The top may fall between two steps. For a sine over 50 steps the nearest sample is sin(86.4
    // degrees) = 0.998, which gives 2.1996 and stays within the tolerance.
    EXPECT_NEAR(highest, 2.2f, 1e-3f);
    EXPECT_NEAR(lowest, 1.8f, 1e-3f);
    EXPECT_NEAR(bob->GetTransform().LocalPosition().y, 2.0f, 1e-4f);  // back where it began
}

TEST_F(Presentation, ABillboardFacesTheWayTheCameraLooks) {
    Object* other = scene->CreateObject("OtherCamera");
    other->AddComponent<Camera>();
    Object* main = scene->CreateObject("Camera");
    // The tag decides, not the order of creation: OtherCamera was made first, yet the label, which
    // has no camera set, must pick this one.
    main->SetTag("MainCamera");
    main->AddComponent<Camera>();
    main->GetTransform().SetWorldPosition({3.0f, 4.0f, -6.0f});
    main->GetTransform().SetEulerAngles({15.0f, 40.0f, 0.0f});
    Object* label = scene->CreateObject("Nick");
    label->GetTransform().SetWorldPosition({-2.0f, 1.0f, 5.0f});
    auto* billboard = label->AddComponent<Billboard>();
    Object* follower = scene->CreateObject("Flag");
    follower->AddComponent<Billboard>()->camBilBoard = Ref<Object>(other);
    other->GetTransform().SetEulerAngles({0.0f, -90.0f, 0.0f});
    Frames(1);
    EXPECT_EQ(billboard->camBilBoard.Get(), main);
    for (const auto& [object, camera] : std::vector<std::pair<Object*, Object*>>{{label, main}, {follower, other}}) {
        SCOPED_TRACE(object->Name());
        EXPECT_NEAR(glm::dot(object->GetTransform().Forward(), camera->GetTransform().Forward()), 1.0f, 1e-5f);
        // Forward alone would leave the roll about the view direction free; matching up as well
        // fixes the whole orientation.
        EXPECT_NEAR(glm::dot(object->GetTransform().Up(), camera->GetTransform().Up()), 1.0f, 1e-5f);
    }
    // It keeps following as the camera turns.
    main->GetTransform().SetEulerAngles({-10.0f, 200.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(glm::dot(label->GetTransform().Forward(), main->GetTransform().Forward()), 1.0f, 1e-5f);
}

/// Records what the frame limiter asks of the window.
class PacingProbe final : public FramePacing {
public:
    void SetVsync(bool on) override {
        vsync = on;
        // Counts the vsync calls only, which gives the number of frames in which the limiter
        // acted.
        ++calls;
    }
    void SetTargetFrameRate(int framesPerSecond) override { target = framesPerSecond; }
    // Starts on, so finding it off proves that the limiter made the call.
    bool vsync = true;
    int target = 0;
    int calls = 0;
};

TEST_F(Presentation, TheFrameLimiterTurnsVsyncOffAndSetsTheTargetEveryFrame) {
    auto* limiter = scene->CreateObject("FrameLimiter")->AddComponent<FrameLimiter>();
    Frames(2);  // headless: nothing to pace, nothing breaks
    PacingProbe probe;
    SetCurrentFramePacing(&probe);
    Frames(1);
    EXPECT_FALSE(probe.vsync);
    EXPECT_EQ(probe.target, 60);
    limiter->target = 30;
    // Turns vsync back on behind the limiter's back; it is off again afterwards only if the
    // limiter repeats its request and does not rely on the first one.
    probe.vsync = true;
    Frames(2);
    EXPECT_FALSE(probe.vsync);
    EXPECT_EQ(probe.target, 30);
    // One frame before the change and two after it; the first two frames ran with no probe set.
    EXPECT_EQ(probe.calls, 3);
    // The probe lives on this test's stack, so it is unregistered before it goes out of scope. The
    // checks above are EXPECTs, which do not leave the test early, so a failure still gets here.
    SetCurrentFramePacing(nullptr);
}

}  // namespace
}  // namespace echo::game
