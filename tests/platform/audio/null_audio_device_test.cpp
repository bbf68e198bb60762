/*
 * Pins down the playback rules of NullAudioDevice, mostly through AudioChannel, the handle that
 * owns one source on the device. Time moves only when a test calls Update, so positions and
 * endings can be checked exactly and without waiting. Settings and plays go in through the
 * channel, and results are read both from it and from the device's own state, which shows that the
 * two agree. The last tests cover how a device is opened and how the current one is replaced.
 */
#include "platform/audio/null_audio_device.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_channel.h"
#include "platform/base/log.h"
#include "tests/platform/audio/null_device_probe.h"

namespace echo {
namespace {

using test::SilentClip;

class NullDeviceTest : public ::testing::Test {
protected:
    std::shared_ptr<NullAudioDevice> device = std::make_shared<NullAudioDevice>();
    AudioClipPtr dead = SilentClip("dead", 1.0);
    AudioClipPtr collect = SilentClip("collect", 0.5);

    const NullAudioDevice::SourceState& StateOf(const AudioChannel& channel) { return test::StateOf(*device, channel); }
};

TEST_F(NullDeviceTest, NewChannelIsStoppedWithDefaults) {
    AudioChannel channel(device);
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_EQ(channel.Clip(), nullptr);
    EXPECT_EQ(channel.Volume(), 1.0f);
    EXPECT_EQ(channel.Pitch(), 1.0f);
    EXPECT_FALSE(channel.Loop());
    EXPECT_EQ(StateOf(channel).plays, 0);
}

TEST_F(NullDeviceTest, PlayRunsToTheEndOfTheClipThenStops) {
    AudioChannel channel(device);
    channel.SetClip(dead);
    channel.Play();
    EXPECT_TRUE(channel.IsPlaying());
    device->Update(0.6);
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_NEAR(StateOf(channel).position, 0.6, 1e-9);
    // Brings the position to the clip's full length of 1.0 s. Reaching the end is enough to stop;
    // it need not be passed.
    device->Update(0.4);
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_EQ(StateOf(channel).plays, 1);
}

TEST_F(NullDeviceTest, PlayingAgainRestartsFromTheBeginning) {
    AudioChannel channel(device);
    channel.SetClip(dead);
    channel.Play();
    device->Update(0.7);
    channel.Play();  // one channel per sound: a second play restarts instead of layering
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_EQ(StateOf(channel).position, 0.0);
    EXPECT_EQ(StateOf(channel).plays, 2);
    device->Update(0.7);
    EXPECT_TRUE(channel.IsPlaying());  // would have ended at 1.0 s without the restart
    EXPECT_TRUE(device->OneShots().empty());
}

TEST_F(NullDeviceTest, LoopingWrapsAroundUntilStopped) {
    AudioChannel channel(device);
    channel.SetClip(dead);
    channel.SetLoop(true);
    channel.Play();
    // A single step spans two whole passes and a quarter, so wrapping must remove every full
    // length. Subtracting the length once would leave 1.25.
    device->Update(2.25);
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_NEAR(StateOf(channel).position, 0.25, 1e-9);
    channel.Stop();
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_EQ(StateOf(channel).position, 0.0);
    // Time passing after Stop must not revive the source, even though its loop setting is still
    // on.
    device->Update(1.0);
    EXPECT_FALSE(channel.IsPlaying());
}

TEST_F(NullDeviceTest, PitchScalesHowFastTheClipPlays) {
    AudioChannel channel(device);
    channel.SetClip(dead);
    channel.SetPitch(0.5f);
    channel.Play();
    // At half pitch, 1.5 s of real time covers 0.75 s of the clip. The next 0.5 s adds 0.25 and
    // reaches the end.
    device->Update(1.5);
    EXPECT_TRUE(channel.IsPlaying());
    device->Update(0.5);
    EXPECT_FALSE(channel.IsPlaying());
}

TEST_F(NullDeviceTest, NothingPlaysWithoutAClipAndAChangedClipStops) {
    AudioChannel channel(device);
    channel.Play();
    EXPECT_FALSE(channel.IsPlaying());
    // A Play without a clip is ignored outright and is not counted.
    EXPECT_EQ(StateOf(channel).plays, 0);
    channel.SetClip(dead);
    channel.Play();
    // Changing the clip stops playback instead of carrying on with the new one, so a caller has to
    // call Play again.
    channel.SetClip(collect);
    EXPECT_FALSE(channel.IsPlaying());
    EXPECT_EQ(StateOf(channel).clip, collect);
}

// Each row pairs an input with the value to be kept. Volume has a floor of 0, but 2.0 passes
// unchanged, while pitch is held between two limits. NaN needs its own handling because every
// ordered comparison with it is false, so a plain clamp would let it through.
TEST_F(NullDeviceTest, SettingsAreKeptWithinRange) {
    struct Case {
        float volume, wantVolume, pitch, wantPitch;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f},
        {-1.0f, 0.0f, 0.0f, AudioChannel::kMinPitch},
        {2.0f, 2.0f, 100.0f, AudioChannel::kMaxPitch},
        {std::nanf(""), 0.0f, std::nanf(""), 1.0f},
    };
    // One channel serves all rows, so the NaN row also shows a reset: the volume goes from 2 to 0
    // and the pitch from the maximum to 1, rather than keeping the old values.
    AudioChannel channel(device);
    for (const Case& c : cases) {
        channel.SetVolume(c.volume);
        channel.SetPitch(c.pitch);
        EXPECT_EQ(channel.Volume(), c.wantVolume);
        EXPECT_EQ(channel.Pitch(), c.wantPitch);
        EXPECT_EQ(StateOf(channel).volume, c.wantVolume);
        EXPECT_EQ(StateOf(channel).pitch, c.wantPitch);
    }
}

TEST_F(NullDeviceTest, OneShotsOverlapEachOtherAndTheChannel) {
    AudioChannel channel(device);
    channel.SetClip(dead);
    channel.SetVolume(0.5f);
    channel.Play();
    channel.PlayOneShot(collect, 0.8f);
    device->Update(0.2);
    channel.PlayOneShot(collect);
    ASSERT_EQ(device->OneShots().size(), 2u);
    // A one-shot's volume is its own scale times the channel's volume: 0.8 * 0.5 = 0.4. The second
    // uses the default scale and gets 0.5.
    EXPECT_FLOAT_EQ(device->OneShots()[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(device->OneShots()[1].volume, 0.5f);
    EXPECT_TRUE(channel.IsPlaying());  // one-shots leave the channel's own clip alone
    EXPECT_EQ(StateOf(channel).plays, 1);

    device->Update(0.35);  // the first one-shot is done, the second is not
    ASSERT_EQ(device->OneShots().size(), 1u);
    // The remaining entry started at 0.2 s and has run for 0.35 s. The first would be at 0.55 s,
    // beyond its 0.5 s length.
    EXPECT_NEAR(device->OneShots()[0].position, 0.35, 1e-9);
    device->Update(0.2);
    EXPECT_TRUE(device->OneShots().empty());
}

TEST_F(NullDeviceTest, AFullVoicePoolCutsTheOldestOneShot) {
    AudioChannel channel(device);
    // A clip of its own makes the extra one-shot recognizable at the back of the list, where the
    // newest sits.
    AudioClipPtr last = SilentClip("last", 0.5);
    for (int i = 0; i < kOneShotVoices; ++i) channel.PlayOneShot(collect);
    channel.PlayOneShot(last);
    EXPECT_EQ(device->OneShots().size(), static_cast<size_t>(kOneShotVoices));
    EXPECT_EQ(device->OneShots().back().clip, last);
    // Counts every start, including that of the one-shot that was cut, so it exceeds the number of
    // voices by one.
    EXPECT_EQ(device->OneShotsStarted(), kOneShotVoices + 1);
}

TEST_F(NullDeviceTest, StopAndDestroyCutTheChannelsOneShots) {
    AudioChannel a(device);
    {
        // The inner scope ends this channel's life. Its destructor releases the source and cuts
        // its two one-shots, leaving only the one started by the outer channel.
        AudioChannel b(device);
        a.PlayOneShot(collect);
        b.PlayOneShot(collect);
        b.PlayOneShot(dead);
        EXPECT_EQ(device->SourceCount(), 2u);
        EXPECT_EQ(device->OneShots().size(), 3u);
    }
    EXPECT_EQ(device->SourceCount(), 1u);
    ASSERT_EQ(device->OneShots().size(), 1u);
    EXPECT_EQ(device->OneShots()[0].source, a.Id());
    // Stop also ends one-shots, even though this channel never played a clip of its own.
    a.Stop();
    EXPECT_TRUE(device->OneShots().empty());
}

// No source was created, so 999 is an unknown id. Calls on it must do nothing, and State answers
// null. The StateOf helper is avoided here because it reports a null state as a test failure.
TEST_F(NullDeviceTest, UnknownSourcesAreIgnored) {
    device->Play(999);
    device->SetClip(999, dead);
    device->PlayOneShot(999, dead, 1.0f);
    device->Update(1.0);
    EXPECT_FALSE(device->IsPlaying(999));
    EXPECT_EQ(device->State(999), nullptr);
    EXPECT_TRUE(device->OneShots().empty());
}

TEST_F(NullDeviceTest, ZeroLengthClipEndsAtTheNextFrame) {
    AudioChannel channel(device);
    channel.SetClip(AudioClip::FromSamples("empty", {}, 1, 100));
    // With looping on, wrapping by a length of zero has no valid result, so the source must stop
    // despite the setting.
    channel.SetLoop(true);
    channel.Play();
    device->Update(0.016);
    EXPECT_FALSE(channel.IsPlaying());
}

TEST(OpenAudioDeviceTest, HeadlessGivesTheNullDeviceQuietly) {
    // Must exist before the device is opened, or a warning logged during opening would be missed.
    LogCapture log;
    auto device = OpenAudioDevice(true);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsSilent());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(OpenAudioDeviceTest, CurrentDeviceIsNullUntilSetAndSwappable) {
    // With nothing set, the slot still yields a silent device and not null. This relies on earlier
    // tests in the process having cleared the slot.
    auto builtIn = CurrentAudioDevice();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_TRUE(builtIn->IsSilent());
    auto mine = std::make_shared<NullAudioDevice>();
    SetCurrentAudioDevice(mine);
    EXPECT_EQ(CurrentAudioDevice(), mine);
    {
        AudioChannel channel(CurrentAudioDevice());
        SetCurrentAudioDevice(nullptr);  // a channel keeps its device alive
        EXPECT_EQ(mine->SourceCount(), 1u);
    }
    // The channel's destructor gave its source back to the device it was created on, although that
    // device had already left the slot.
    EXPECT_EQ(mine->SourceCount(), 0u);
    EXPECT_NE(CurrentAudioDevice(), mine);
}

}  // namespace
}  // namespace echo
