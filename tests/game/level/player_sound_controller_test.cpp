// The character's own sounds: footsteps paced by speed, swimming strokes in water, the jump
// voice, and the sound-effects switch, heard through the null audio device.

#include "game/level/player_sound_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_components.h"
#include "game/shared/game_layers.h"
#include "game/shared/preference_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/storage/preferences_store.h"
#include "tests/game/game_test_support.h"
#include "tests/game/level/level_items_world.h"
#include "tests/platform/audio/null_device_probe.h"

namespace echo::game {
namespace {

/// A character standing still 0.05 above the top of a wide ground box, with its sound
/// controller (clips "step-a", "step-b", "stroke", "jump-m", "jump-f"), a body that keeps the
/// velocity the test gives it (no gravity, no collider) and one 0.02 s frame per physics step.
class CharacterSounds : public ::testing::Test {
protected:
    CharacterSounds() {
        RegisterGameComponents();
        DefineGameLayers();
        SetCurrentAudioDevice(device);
        physics.Attach(world);
        input.SetSource(&taps);
        input.Attach(world);
        scene = &world.CreateScene("Level1");
        ground = Ground("Ground", {0.0f, -0.5f, 0.0f}, "");
        water = Ground("Water", {0.0f, -0.5f, 1000.0f}, "water");
        water->SetLayer(kWaterLayer);

        player = scene->CreateObject("Player");
        player->SetActive(false);
        player->SetLayer(kIgnoreRaycastLayer);
        body = player->AddComponent<Rigidbody>();
        body->useGravity = false;
        player->AddComponent<AudioSource>();
        Object* feet = scene->CreateObject("GroundCheck", player);
        feet->GetTransform().SetLocalPosition({0.0f, 0.05f, 0.0f});
        sound = player->AddComponent<PlayerSoundController>();
        sound->groundCheck = Ref<Object>(feet);
        sound->footstepClips = {echo::test::SilentClip("step-a", 5.0), echo::test::SilentClip("step-b", 5.0)};
        sound->swimmingClips = {echo::test::SilentClip("stroke", 5.0)};
        sound->maleJumpClip = echo::test::SilentClip("jump-m", 5.0);
        sound->femaleJumpClip = echo::test::SilentClip("jump-f", 5.0);
        player->SetActive(true);
    }
    ~CharacterSounds() override {
        input.Detach();
        physics.Detach();
        SetCurrentAudioDevice(nullptr);
    }

    Object* Ground(const char* name, glm::vec3 centre, const char* tag) {
        Object* box = scene->CreateObject(name);
        box->SetTag(tag);
        box->GetTransform().SetLocalPosition(centre);
        box->GetTransform().SetLocalScale({400.0f, 1.0f, 400.0f});
        box->AddComponent<BoxCollider>();
        return box;
    }
    /// Puts the character at feet and gives it a horizontal speed along x.
    void Stand(glm::vec3 feet, float speed) {
        player->GetTransform().SetWorldPosition(feet);
        body->SetVelocity({speed, 0.0f, 0.0f});
    }
    void InWater(float speed) { Stand({0.0f, 0.0f, 1000.0f}, speed); }

    /// One frame; the one-shots it started are appended to played.
    void Frame() {
        const int before = device->OneShotsStarted();
        world.Frame();
        const int started = device->OneShotsStarted() - before;
        const auto& shots = device->OneShots();
        for (int k = started; k > 0; --k) played.push_back(shots[shots.size() - static_cast<size_t>(k)].clip->Name());
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) Frame();
    }
    /// Frames until at least seconds more of game time have passed.
    void RunSeconds(double seconds) {
        const double until = world.GameTime() + seconds - 1e-9;
        while (world.GameTime() < until) Frame();
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& name : played) n += name.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void Jump() {
        taps.Queue(Key::Space, true);
        Frame();
        taps.Queue(Key::Space, false);
        Frame();
    }

    test::TempPreferences prefs;
    std::shared_ptr<NullAudioDevice> device = std::make_shared<NullAudioDevice>();
    ManualClock clock{World::kFixedDeltaTime};
    World world{&clock};
    PhysicsWorld physics;
    test::KeyTaps taps;
    InputSystem input;
    Scene* scene = nullptr;
    Object* ground = nullptr;
    Object* water = nullptr;
    Object* player = nullptr;
    Rigidbody* body = nullptr;
    PlayerSoundController* sound = nullptr;
    std::vector<std::string> played;
};

TEST_F(CharacterSounds, StepsComeFasterWithSpeedUpToTheShortestDelay) {
    struct Case {
        float speed;
        float delay;
    };
    // 0.6 - 0.3 * min(speed / 6, 1) seconds between steps.
    for (const Case& c : std::vector<Case>{{0.21f, 0.5895f}, {3.0f, 0.45f}, {6.0f, 0.3f}, {12.0f, 0.3f}}) {
        SCOPED_TRACE(c.speed);
        played.clear();
        sound->nextStepTime = 0.0f;
        Stand({0.0f, 0.0f, 0.0f}, c.speed);
        Frame();
        ASSERT_EQ(Count("step-"), 1);
        const float now = static_cast<float>(world.GameTime());
        EXPECT_NEAR(sound->nextStepTime - now, c.delay, 1e-4f);
        EXPECT_TRUE(sound->isGrounded);
        EXPECT_FALSE(sound->isInWater);
        // Nothing more until the step time, then the next step in the first frame at or after it.
        while (static_cast<float>(world.GameTime()) + static_cast<float>(World::kFixedDeltaTime) <
               sound->nextStepTime - 1e-4f) {
            Frame();
        }
        EXPECT_EQ(Count("step-"), 1);
        Frames(2);
        EXPECT_EQ(Count("step-"), 2);
    }
    EXPECT_EQ(Count("stroke"), 0);
}

TEST_F(CharacterSounds, NoStepsStandingStillAtTheThresholdOrInTheAir) {
    Stand({0.0f, 0.0f, 0.0f}, 0.2f);  // not above minSpeed
    Frames(60);
    Stand({0.0f, 3.0f, 0.0f}, 6.0f);  // high above the ground: the ray finds nothing
    Frames(60);
    EXPECT_FALSE(sound->isGrounded);
    EXPECT_TRUE(played.empty());

    // Without footstep clips nothing sounds, but the step time still moves on.
    sound->footstepClips.clear();
    Stand({0.0f, 0.0f, 0.0f}, 6.0f);
    Frame();
    EXPECT_TRUE(played.empty());
    EXPECT_NEAR(sound->nextStepTime - static_cast<float>(world.GameTime()), 0.3f, 1e-4f);
}

TEST_F(CharacterSounds, FootstepsUseTheirVolumeAndPitchAndTheSourceGoesBackToPitchOne) {
    sound->footstepVolume = 0.5f;
    sound->footstepPitch = 1.3f;
    Stand({0.0f, 0.0f, 0.0f}, 4.0f);
    Frame();
    ASSERT_EQ(played.size(), 1u);
    const NullAudioDevice::OneShot& shot = device->OneShots().back();
    EXPECT_FLOAT_EQ(shot.volume, 0.5f);
    EXPECT_FLOAT_EQ(shot.pitch, 1.3f);
    EXPECT_FLOAT_EQ(player->GetComponent<AudioSource>()->pitch, 1.0f);
}

TEST_F(CharacterSounds, SwimmingStrokesComeAtOnceThenEveryDelayAndStopAtOnce) {
    InWater(0.0f);
    Frames(30);  // floating still: no stroke
    EXPECT_TRUE(sound->isGrounded);
    EXPECT_TRUE(sound->isInWater);
    EXPECT_FALSE(sound->swimmingLoopActive);
    EXPECT_TRUE(played.empty());

    InWater(0.3f);
    Frame();
    EXPECT_TRUE(sound->swimmingLoopActive);
    EXPECT_EQ(Count("stroke"), 1);
    RunSeconds(1.1);
    EXPECT_EQ(Count("stroke"), 1);
    RunSeconds(0.2);
    EXPECT_EQ(Count("stroke"), 2);
    RunSeconds(1.2);
    EXPECT_EQ(Count("stroke"), 3);
    EXPECT_EQ(Count("step-"), 0);  // water is no ground for footsteps

    InWater(0.0f);
    Frame();
    EXPECT_FALSE(sound->swimmingLoopActive);
    RunSeconds(3.0);
    EXPECT_EQ(Count("stroke"), 3);

    // Moving again starts a new loop with a stroke at once.
    InWater(0.3f);
    Frame();
    EXPECT_EQ(Count("stroke"), 4);
}

TEST_F(CharacterSounds, LeavingTheWaterDuringAWaitEndsTheLoopWithoutAnotherStroke) {
    InWater(0.3f);
    Frame();
    RunSeconds(0.6);
    ASSERT_EQ(Count("stroke"), 1);
    Stand({0.0f, 0.0f, 0.0f}, 0.3f);  // onto dry ground, still moving
    Frame();
    EXPECT_FALSE(sound->isInWater);
    EXPECT_FALSE(sound->swimmingLoopActive);
    RunSeconds(3.0);
    EXPECT_EQ(Count("stroke"), 1);
    EXPECT_GT(Count("step-"), 0);
}

TEST_F(CharacterSounds, TheJumpVoiceSoundsOnlyFromDryGround) {
    Stand({0.0f, 0.0f, 0.0f}, 0.0f);
    Frame();
    Jump();
    ASSERT_EQ(played, std::vector<std::string>{"jump-m"});

    sound->maleSound = false;
    sound->jumpPitch = 0.8f;
    Jump();
    EXPECT_EQ(played.back(), "jump-f");
    EXPECT_FLOAT_EQ(device->OneShots().back().pitch, 0.8f);

    InWater(0.0f);
    Frame();
    Jump();
    Stand({0.0f, 3.0f, 0.0f}, 0.0f);
    Frame();
    Jump();
    EXPECT_EQ(played.size(), 2u);

    // Holding the button sounds once: only the press counts.
    Stand({0.0f, 0.0f, 0.0f}, 0.0f);
    Frame();
    taps.Queue(Key::Space, true);
    Frames(5);
    EXPECT_EQ(played.size(), 3u);
}

TEST_F(CharacterSounds, TheSoundSwitchOffSilencesEverythingAndSkipsTheProbe) {
    for (const char* off : {"False", "true"}) {
        SCOPED_TRACE(off);
        PreferencesStore::Current().SetString(kSoundFxKey, off);
        played.clear();
        Stand({0.0f, 0.0f, 0.0f}, 6.0f);
        Frames(40);
        Jump();
        InWater(0.3f);
        Frames(80);
        EXPECT_TRUE(played.empty());
        EXPECT_FALSE(sound->isGrounded);  // never probed
        EXPECT_FALSE(sound->isInWater);
        EXPECT_FALSE(sound->swimmingLoopActive);
    }
    // On again: the probe and the sounds come back.
    PreferencesStore::Current().SetString(kSoundFxKey, "True");
    Frame();
    EXPECT_TRUE(sound->isInWater);
    EXPECT_EQ(Count("stroke"), 1);
}

TEST_F(CharacterSounds, AFreshStoreCountsAsSwitchedOn) {
    EXPECT_FALSE(PreferencesStore::Current().HasKey(kSoundFxKey));
    Stand({0.0f, 0.0f, 0.0f}, 6.0f);
    Frame();
    EXPECT_EQ(Count("step-"), 1);
    EXPECT_EQ(PreferencesStore::Current().GetString(kSoundFxKey), "True");
}

TEST_F(CharacterSounds, ADeactivatedCharacterSwimsAgainWhenBack) {
    InWater(0.3f);
    Frame();
    ASSERT_TRUE(sound->swimmingLoopActive);
    player->SetActive(false);
    EXPECT_FALSE(sound->swimmingLoopActive);
    Frames(3);
    player->SetActive(true);
    InWater(0.3f);
    Frame();
    EXPECT_TRUE(sound->swimmingLoopActive);
    EXPECT_EQ(Count("stroke"), 2);
}

}  // namespace
}  // namespace echo::game
