/*
 * Plays named sounds through an AudioManager loaded from scene text and reads the outcome from a
 * null audio device, which records volume, position and play counts instead of making sound. The
 * fixture sets up device, clips and scene in that order, and its tests then look at one device
 * channel per list entry. The effect and music switches live in a temporary preferences store, so
 * the tests also check what was written to its file. A last test takes the sound player out of the
 * real level scene and checks its list against the names the level plays.
 */
#include "game/shared/audio_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "game/game_components.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/clock.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/json/value.h"
#include "tests/game/game_test_support.h"
#include "tests/platform/audio/null_device_probe.h"

namespace echo::game {
namespace {

// The tests address these entries by index, 0 to 3, so their order matters. Entry 3 repeats the
// name of entry 0 with another clip, which lets a test tell which of the two was played.
constexpr const char* kSoundScene = R"({"objects": [
  {"name": "Audio", "components": [{"type": "AudioManager", "fields": {"listSounds": [
    {"soundName": "collect", "soundClip": "test-collect", "soundVolume": 0.5, "soundPitch": 0.9},
    {"soundName": "dead", "soundClip": "test-dead"},
    {"soundName": "gamemusic", "soundClip": "test-music", "soundLoop": true},
    {"soundName": "collect", "soundClip": "test-dead"}
  ]}}]}
]})";

// Members are destroyed in reverse order of declaration, so the world goes first, while the clock
// it points to, the device and the preferences are still alive. Keep world below them.
class SoundPlayer : public ::testing::Test {
protected:
    // The component types, the device and the clips must all be in place before the scene text is
    // loaded, because loading creates the AudioManager, and its sources take their channels and
    // clips then.
    SoundPlayer() {
        RegisterGameComponents();
        SetCurrentAudioDevice(device);
        // One-second clips made in code, found by name like files in the sound folder.
        for (const char* name : {"test-collect", "test-dead", "test-music"})
            AudioClipLibrary::Current().Add(name, AudioClip::FromSamples(name, std::vector<int16_t>(8000), 1, 8000));
        Scene& scene = world.CreateScene("Sounds");
        auto loaded = LoadSceneText(world, scene, kSoundScene, "Sounds.json");
        EXPECT_TRUE(loaded) << loaded.error().message;
        player = scene.FindByPath("Audio")->GetComponent<AudioManager>();
    }
    // The current device is process-wide, so it is cleared here to keep this test's device from
    // being used by the next one.
    ~SoundPlayer() override { SetCurrentAudioDevice(nullptr); }

    /// The device's view of the entry at index of listSounds.
    const NullAudioDevice::SourceState& Source(size_t index) {
        // Goes from the list entry to its audio source, and from the source's channel number to
        // the state the device keeps for it.
        return echo::test::StateOf(*device, player->listSounds[index].soundSource->Channel());
    }
    bool Playing(size_t index) { return Source(index).playing; }

    test::TempPreferences prefs;
    std::shared_ptr<NullAudioDevice> device = std::make_shared<NullAudioDevice>();
    ManualClock clock{0.016};
    World world{&clock};
    // Points into the world, which owns the component. It must not be used after the component has
    // been destroyed.
    AudioManager* player = nullptr;
};

TEST_F(SoundPlayer, CreationMakesOneChannelPerSoundAndBecomesCurrent) {
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(AudioManager::i.Get(), player);
    // There is one channel per entry, not per name, so the two entries called collect count
    // separately and the total is four.
    EXPECT_EQ(device->SourceCount(), 4u);
    // Each sound's source is an audio source on the player's own object.
    EXPECT_EQ(player->GetObject().GetComponents<AudioSource>().size(), 4u);
    EXPECT_EQ(&player->listSounds[1].soundSource->GetObject(), &player->GetObject());
    EXPECT_FLOAT_EQ(Source(0).volume, 0.5f);
    EXPECT_FLOAT_EQ(Source(0).pitch, 0.9f);
    EXPECT_EQ(Source(0).clip->Name(), "test-collect");
    EXPECT_TRUE(Source(2).loop);
    EXPECT_FALSE(Playing(0));

    // A later scene's player takes over the process-wide handle.
    Scene& second = world.CreateScene("More");
    ASSERT_TRUE(LoadSceneText(world, second, kSoundScene, "More.json"));
    AudioManager* newer = second.FindByPath("Audio")->GetComponent<AudioManager>();
    EXPECT_EQ(AudioManager::i.Get(), newer);
    // With the newer player gone the handle does not fall back to the first one, even though that
    // player still exists in its own scene.
    world.UnloadScene(second);
    EXPECT_FALSE(AudioManager::i);         // reads as null, never dangles
    EXPECT_EQ(device->SourceCount(), 4u);  // the unloaded scene's channels are gone
}

// Only the component is destroyed and its object stays in the scene, so the sources it added there
// have to be removed by the player itself. Music is started first so that one of them is playing
// at the time.
TEST_F(SoundPlayer, APlayerRemovedOnItsOwnTakesItsSourcesAlong) {
    player->GameMusic("gamemusic");
    world.Destroy(player);
    // The frame lets the world finish the removal before the device and the object are inspected.
    world.Frame();
    EXPECT_EQ(device->SourceCount(), 0u);
    EXPECT_TRUE(world.FindObject("Audio")->GetComponents<AudioSource>().empty());
}

// Playing an effect on an empty store writes its switch as True, and the check reads the file to
// show that the value was saved. The music switch must stay absent, since each switch is created
// on its own.
TEST_F(SoundPlayer, FirstEffectOnAFreshStoreStoresTrueAndPlays) {
    EXPECT_FALSE(prefs.Store().HasKey("SoundFx"));
    player->SoundFx("collect");
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SoundFx"), "True");
    EXPECT_FALSE(prefs.Store().HasKey("GameMusic"));
}

TEST_F(SoundPlayer, SwitchedOffEffectsPlayNothingButStopStillStops) {
    player->SoundFx("dead");
    ASSERT_TRUE(Playing(1));
    AudioManager::soundFx("False");
    player->SoundFx("collect");
    EXPECT_FALSE(Playing(0));
    // The play count catches a sound that was started and stopped again at once, which the playing
    // flag alone would miss.
    EXPECT_EQ(Source(0).plays, 0);
    // Turning effects off neither silences a sound that is already playing nor blocks SoundStop,
    // so a sound started earlier can still be ended.
    player->SoundStop("dead");
    EXPECT_FALSE(Playing(1));
    // Only the exact word switches sound on.
    AudioManager::soundFx("true");
    player->SoundFx("collect");
    EXPECT_EQ(Source(0).plays, 0);
}

TEST_F(SoundPlayer, MusicFollowsItsOwnSwitch) {
    AudioManager::gameMusic("False");
    player->GameMusic("gamemusic");
    EXPECT_FALSE(Playing(2));
    player->SoundFx("gamemusic");  // effects don't look at the music switch
    EXPECT_TRUE(Playing(2));
    player->SoundStop("gamemusic");
    AudioManager::gameMusic("True");
    player->GameMusic("gamemusic");
    EXPECT_TRUE(Playing(2));
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("GameMusic"), "True");
}

TEST_F(SoundPlayer, PlayingAgainRestartsInsteadOfLayering) {
    player->SoundFx("dead");
    // The test clips hold 8000 samples at 8000 per second, so each lasts one second and 0.3
    // seconds lands inside it. A clip shorter than that would have ended before the restart could
    // be seen.
    device->Update(0.3);
    EXPECT_NEAR(Source(1).position, 0.3, 1e-9);
    player->SoundFx("dead");
    // Two plays on the same channel, a position back at zero and no one-shots show together that
    // the second call reused the source rather than adding a voice.
    EXPECT_EQ(Source(1).plays, 2);
    EXPECT_EQ(Source(1).position, 0.0);
    EXPECT_EQ(device->OneShotsStarted(), 0);
    // Different sounds play side by side.
    player->SoundFx("collect");
    EXPECT_TRUE(Playing(0));
    EXPECT_TRUE(Playing(1));
}

TEST_F(SoundPlayer, NamesMatchExactlyAndTheFirstEntryWins) {
    player->SoundFx("Collect");
    player->SoundFx("DEAD");
    player->SoundFx("nothing");
    player->SoundStop("nothing");
    // All four entries are checked, so a loose match that hit any of them would show. The index is
    // printed to tell which.
    for (size_t k = 0; k < player->listSounds.size(); ++k) EXPECT_EQ(Source(k).plays, 0) << k;
    // The switch key is created even when no sound matches.
    EXPECT_EQ(prefs.Store().GetString("SoundFx"), "True");

    player->SoundFx("collect");
    EXPECT_EQ(Source(0).plays, 1);
    // Entry 3 has the same name as entry 0 and must stay untouched, because the lookup ends at the
    // first match.
    EXPECT_EQ(Source(3).plays, 0);
    player->SoundStop("collect");
    EXPECT_FALSE(Playing(0));
}

TEST_F(SoundPlayer, SwitchAccessorsDefaultToTrueAndStoreWhatTheyAreGiven) {
    EXPECT_EQ(AudioManager::gameMusic(), "True");
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("GameMusic"), "True");
    // An empty stored value counts as not set: reading the switch returns True and writes it back
    // over the empty text.
    prefs.Store().SetString("SoundFx", "");
    EXPECT_EQ(AudioManager::soundFx(), "True");
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SoundFx"), "True");
    AudioManager::soundFx("False");
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SoundFx"), "False");
    EXPECT_EQ(AudioManager::soundFx(), "False");
}

// The shared in-level scene's sound player, loaded on its own from the real scene file with the
// clips the build generated: every name the level plays is there with a clip, and only the music
// loops.
TEST(LevelSoundList, HoldsEveryNameTheLevelPlaysWithItsGeneratedClip) {
    RegisterGameComponents();
    std::ifstream file(ECHO_SOURCE_DIR "/assets/scenes/Game.json");
    std::stringstream text;
    text << file.rdbuf();
    // audioObject will point into this parsed document, so parsed has to outlive the search and
    // the copy made from it below.
    auto parsed = json::Parse(text.str());
    ASSERT_TRUE(parsed) << parsed.error().message;
    // The sound player's object, wherever it sits in the hierarchy.
    const json::Value* audioObject = nullptr;
    // The lambda is held in a std::function so that it can call itself on each entry's children.
    // If several objects carried the name, the last one visited would be kept.
    std::function<void(const json::Value&)> search = [&](const json::Value& list) {
        for (const json::Value& entry : list.Items()) {
            const json::Value* name = entry.Find("name");
            if (name && name->IsString() && name->AsString() == "AudioManager") audioObject = &entry;
            if (const json::Value* children = entry.Find("children")) search(*children);
        }
    };
    search(*parsed.value().Find("objects"));
    ASSERT_NE(audioObject, nullptr) << "no AudioManager object in Game.json";
    // Wraps a copy of the one object in a new scene, so the level's other objects are not created
    // and cannot affect the result.
    json::Value objects = json::Value::Array();
    objects.Push(*audioObject);
    json::Value scene = json::Value::Object();
    scene.Set("objects", std::move(objects));

    test::TempPreferences prefs;
    auto device = std::make_shared<NullAudioDevice>();
    // As in the fixture, the device has to be current before the scene is loaded.
    SetCurrentAudioDevice(device);
    ManualClock clock{0.016};
    World world{&clock};
    Scene& loaded = world.CreateScene("Game");
    auto made = LoadSceneText(world, loaded, json::Write(scene), "Game.json");
    ASSERT_TRUE(made) << made.error().message;
    AudioManager* player = AudioManager::i.Get();
    ASSERT_NE(player, nullptr);

    // These names must be kept in step with the sounds the level plays. The list in the scene may
    // hold further names without failing, but one missing from it fails below.
    const std::set<std::string> played = {"collect", "opendoor", "doorlocked", "lockdoor",
                                          "dead",    "portal",   "checkpoint", "gamemusic"};
    std::set<std::string> listed;
    for (const Sound& sound : player->listSounds) {
        SCOPED_TRACE(sound.soundName);
        listed.insert(sound.soundName);
        ASSERT_NE(sound.soundClip, nullptr);
        EXPECT_GT(sound.soundClip->Frames(), 0u);
        EXPECT_GT(sound.soundVolume, 0.0f);
        EXPECT_LE(sound.soundVolume, 1.0f);
        EXPECT_GT(sound.soundPitch, 0.0f);
        // Works in both directions: the music has to loop, and an effect marked as looping is an
        // error too.
        EXPECT_EQ(sound.soundLoop, sound.soundName == "gamemusic");
    }
    for (const std::string& name : played) EXPECT_EQ(listed.count(name), 1u) << name;

    player->GameMusic("gamemusic");
    EXPECT_TRUE(player->FindSound("gamemusic")->soundSource->IsPlaying());
    // The scene is unloaded while its device is still current, and the process-wide device and
    // clip library are then emptied so later tests start without them.
    world.UnloadScene(loaded);
    SetCurrentAudioDevice(nullptr);
    AudioClipLibrary::Current().Clear();
}

}  // namespace
}  // namespace echo::game
