/*
 * Exercises the AudioSource component inside a real World, with a NullAudioDevice standing where
 * the sound card would be. Sources find that device through the current-device slot, so the
 * fixture fills the slot before a test adds components. Tests then drive the component directly,
 * through object activation, through scene files or through the frame loop, and read the outcome
 * from the device's record of the source's channel.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_clip_library.h"
#include "platform/audio/audio_frame_service.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/clock.h"
#include "platform/core/component_registry.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "tests/platform/audio/null_device_probe.h"

namespace echo {
namespace {

using test::SilentClip;

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests never hand a device to a source, so this has to happen before the first
        // AddComponent.
        SetCurrentAudioDevice(device);
        RegisterSoundClipLoader(assets);
        // Scene files refer to clips by these names, and the loader registered on assets resolves
        // them to the same clip objects.
        AudioClipLibrary::Current().Add("dead", dead);
        AudioClipLibrary::Current().Add("gamemusic", music);
    }
    void TearDown() override {
        // The library and the device slot are shared by the whole process, so both are reset to
        // keep one test's clips and device out of the next.
        AudioClipLibrary::Current().Clear();
        SetCurrentAudioDevice(nullptr);
    }

    const NullAudioDevice::SourceState& StateOf(AudioSource& source) {
        return test::StateOf(*device, source.Channel());
    }

    std::shared_ptr<NullAudioDevice> device = std::make_shared<NullAudioDevice>();
    AudioClipPtr dead = SilentClip("dead", 1.0);
    AudioClipPtr music = SilentClip("gamemusic", 3.0);
    AssetResolver assets;
    // Each world.Frame() moves time by this fixed step, which makes playback positions
    // predictable.
    ManualClock clock{0.016};
    // Declared last and so destroyed first, while the clock whose address it was given still
    // exists.
    World world{&clock};
};

TEST_F(AudioSourceTest, PlaysItsClipWithItsSettingsAndRestarts) {
    Object* player = world.CreateObject("AudioManager");
    auto* source = player->AddComponent<AudioSource>();
    source->clip = dead;
    source->volume = 0.25f;
    source->pitch = 0.75f;
    source->loop = true;
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(StateOf(*source).clip, dead);
    EXPECT_EQ(StateOf(*source).volume, 0.25f);
    EXPECT_EQ(StateOf(*source).pitch, 0.75f);
    EXPECT_TRUE(StateOf(*source).loop);
    // Moves playback off the start; otherwise the zero position checked after the second Play
    // would prove nothing.
    device->Update(0.5);
    source->Play();
    EXPECT_EQ(StateOf(*source).position, 0.0);
    EXPECT_EQ(StateOf(*source).plays, 2);
    source->SetVolume(0.5f);  // applies to the clip playing now
    EXPECT_EQ(StateOf(*source).volume, 0.5f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapTheSourcesClip) {
    auto* source = world.CreateObject("Player")->AddComponent<AudioSource>();
    source->SetClip(music);
    source->Play();
    source->PlayOneShot(dead, 0.5f);
    source->PlayOneShot(dead);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(device->OneShots().size(), 2u);
    // One-shots do not count as plays of the source's own clip.
    EXPECT_EQ(StateOf(*source).plays, 1);
}

TEST_F(AudioSourceTest, DeactivatingOrDestroyingTheObjectEndsItsSound) {
    Object* object = world.CreateObject("Sounds");
    auto* source = object->AddComponent<AudioSource>();
    source->SetClip(music);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(dead);
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(device->OneShots().empty());

    object->SetActive(true);
    source->Play();
    EXPECT_EQ(device->SourceCount(), 1u);
    world.Destroy(object);
    // The source count is read only after a frame has run, so the object's removal may be deferred
    // until then.
    world.Frame();
    EXPECT_EQ(device->SourceCount(), 0u);
}

TEST_F(AudioSourceTest, PlayOnActivatePlaysEachTimeTheObjectActivates) {
    Object* object = world.CreateObject("Music");
    // Deactivated before the component is added, so the flag can be set ahead of the first
    // activation.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = music;
    source->playOnActivate = true;
    EXPECT_FALSE(source->IsPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
    object->SetActive(false);
    object->SetActive(true);
    // One play per activation. The count reaches 2 only because the device source, with its
    // counter, survives the deactivation in between.
    EXPECT_EQ(StateOf(*source).plays, 2);
}

TEST_F(AudioSourceTest, SceneFilesSetFieldsAndNameClipsByFile) {
    Scene& scene = world.CreateScene("Level1");
    const char* text = R"({"objects": [
        {"name": "AudioManager", "components": [
            {"type": "AudioSource", "fields": {"clip": "gamemusic", "volume": 0.5, "pitch": 0.9,
                                               "loop": true, "playOnActivate": true}},
            {"type": "AudioSource", "fields": {"clip": null}}]}]})";
    auto loaded = LoadSceneText(world, scene, text, "Level1.json", &assets);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    Object* object = world.FindObject("AudioManager");
    ASSERT_NE(object, nullptr);
    auto sources = object->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    // Compares pointers: the scene must share the library's clip, not hold an equal copy.
    EXPECT_EQ(sources[0]->clip, music);
    EXPECT_EQ(sources[0]->volume, 0.5f);
    // The f suffix matters, because 0.9 as a double differs from the nearest float and the
    // comparison would fail.
    EXPECT_EQ(sources[0]->pitch, 0.9f);
    EXPECT_TRUE(sources[0]->loop);
    // No Play call and no frame has run since loading, so playOnActivate must already take effect
    // during the load.
    EXPECT_TRUE(sources[0]->IsPlaying());
    // A null clip is a valid setting that leaves the source silent, whereas an unknown clip name
    // fails the whole load.
    EXPECT_EQ(sources[1]->clip, nullptr);
    EXPECT_FALSE(sources[1]->IsPlaying());
}

TEST_F(AudioSourceTest, AnUnknownClipFailsTheSceneWithItsName) {
    Scene& scene = world.CreateScene("Menu");
    const char* text = R"({"objects": [{"name": "AudioManager", "components": [
        {"type": "AudioSource", "fields": {"clip": "no_such_clip"}}]}]})";
    auto loaded = LoadSceneText(world, scene, text, "Menu.json", &assets);
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().message.find("no_such_clip"), std::string::npos) << loaded.error().message;
    EXPECT_NE(loaded.error().message.find("clip"), std::string::npos);
}

TEST_F(AudioSourceTest, TheFrameLoopAdvancesTheDeviceOnceAFrame) {
    AudioFrameService service(device);
    world.AddFrameService(&service);
    auto* source = world.CreateObject("Music")->AddComponent<AudioSource>();
    source->SetClip(music);
    source->Play();
    for (int k = 0; k < 10; ++k) world.Frame();
    // Ten frames give 0.16 s; advancing the device twice a frame would give 0.32 s.
    EXPECT_NEAR(StateOf(*source).position, 10 * 0.016, 1e-9);
    // A one-second clip played past its end stops on its own.
    source->SetClip(dead);
    source->Play();
    // 63 frames make 1.008 s, just past the clip's end; 62 would reach only 0.992 s.
    for (int k = 0; k < 63; ++k) world.Frame();
    EXPECT_FALSE(source->IsPlaying());
    // The service is a local and the world belongs to the fixture, so it must be unregistered
    // before it goes out of scope.
    world.RemoveFrameService(&service);
}

// Scene files name component types and fields as strings, so these lookups must succeed without
// the test registering anything itself.
TEST_F(AudioSourceTest, IsRegisteredByName) {
    const TypeInfo* type = FindComponentType("AudioSource");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindField("clip"), nullptr);
    EXPECT_NE(type->FindMethod("Play"), nullptr);
}

}  // namespace
}  // namespace echo
