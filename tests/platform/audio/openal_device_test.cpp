// Runs with ALSOFT_DRIVERS=null: OpenAL Soft opens its silent output, so the real device path
// (buffers, sources, voices) runs without a sound card.

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_channel.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"

namespace echo {
namespace {

AudioClipPtr Tone(const char* name, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>((i % 100) * 300);
    return AudioClip::FromSamples(name, std::move(samples), 1, 22050);
}

TEST(OpenAlDeviceTest, NullDriverOpensARealDeviceThatPlaysAndStops) {
    LogCapture log;
    auto device = OpenAudioDevice(false);
    ASSERT_NE(device, nullptr);
    if (device->IsSilent()) GTEST_SKIP() << "OpenAL could not open its null output here";
    EXPECT_FALSE(log.HasSubstring("no sound device"));

    // A looping clip keeps playing however long the test takes, so the checks don't race it.
    AudioChannel music(device);
    music.SetClip(Tone("gamemusic", 22050));
    music.SetLoop(true);
    music.SetVolume(0.3f);
    music.SetPitch(0.9f);
    music.Play();
    EXPECT_TRUE(music.IsPlaying());
    music.Play();  // restart
    EXPECT_TRUE(music.IsPlaying());
    for (int i = 0; i < kOneShotVoices + 3; ++i) music.PlayOneShot(Tone("collect", 2205), 0.5f);
    device->Update(0.016);
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());

    AudioChannel empty(device);
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());
    empty.SetClip(AudioClip::FromSamples("nothing", {}, 2, 8000));
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());

    // Clips that nobody holds any more are released at the next update.
    music.SetClip(nullptr);
    device->Update(0.016);
}

TEST(OpenAlDeviceTest, ChannelsMayOutliveTheCurrentDeviceSlot) {
    auto device = OpenAudioDevice(false);
    SetCurrentAudioDevice(device);
    auto channel = std::make_unique<AudioChannel>(CurrentAudioDevice());
    channel->SetClip(Tone("x", 100));
    SetCurrentAudioDevice(nullptr);
    device.reset();
    channel->Play();
    channel.reset();  // the device closes here, after its last channel
}

TEST(OpenAlDeviceTest, TheGeneratedClipsPlayOnTheRealDevice) {
    auto device = OpenAudioDevice(false);
    if (device->IsSilent()) GTEST_SKIP() << "OpenAL could not open its null output here";
    LogCapture log;
    // Looping, so each is still playing when asked however slowly the test runs.
    for (const char* name : {"gamemusic", "collect", "footstep1", "jump_female"}) {
        SCOPED_TRACE(name);
        auto clip = AudioClip::LoadWav(std::string(ECHO_BINARY_DIR "/assets/sounds/") + name + ".wav");
        ASSERT_TRUE(clip.ok()) << clip.error().message;
        AudioChannel channel(device);
        channel.SetClip(clip.value());
        channel.SetLoop(true);
        channel.Play();
        EXPECT_TRUE(channel.IsPlaying());
        channel.PlayOneShot(clip.value(), 0.5f);
        device->Update(0.016);
        channel.Stop();
        EXPECT_FALSE(channel.IsPlaying());
    }
    EXPECT_FALSE(log.HasSubstring("refused")) << "OpenAL did not take the generated samples";
}

}  // namespace
}  // namespace echo
