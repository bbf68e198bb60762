// Runs with ALSOFT_DRIVERS naming no output OpenAL knows, so opening the real device fails.

#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"

namespace echo {
namespace {

TEST(NoSoundDeviceTest, FallsBackToTheNullDeviceWithOneWarning) {
    LogCapture log;
    auto device = OpenAudioDevice(false);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsSilent());
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].text.rfind("audio: no sound device, continuing silent", 0), 0u) << lines[0].text;

    // The silent device still runs the game's sounds.
    const SourceId id = device->CreateSource();
    device->SetClip(id, AudioClip::FromSamples("dead", std::vector<int16_t>(100), 1, 100));
    device->Play(id);
    EXPECT_TRUE(device->IsPlaying(id));
    device->Update(2.0);
    EXPECT_FALSE(device->IsPlaying(id));
    device->DestroySource(id);
}

}  // namespace
}  // namespace echo
