/*
 * Checks that WAV bytes become clips with the right samples, channel count, rate and length, and
 * that malformed bytes come back as errors with a telling message. Inputs start as a WavLayout
 * whose defaults describe a correct file; a test changes a field or two, and MakeWav turns the
 * result into bytes for ParseWav. Two parameterized suites cover accepted and refused files, while
 * separate tests cover sample values, truncation, loading from disk and clips built straight from
 * samples.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/audio/wav_builder.h"

namespace echo {
namespace {

using test::MakeWav;
using test::Samples16;
using test::WavLayout;
using namespace std::string_literals;

TEST(AudioClipTest, Mono16BitSamplesAreKept) {
    WavLayout layout;
    layout.rate = 8000;
    // Both ends of the 16-bit range are included, so clipping, scaling or a sign error would show
    // up as a changed sample.
    layout.data = Samples16({0, 1000, -1000, 32767, -32768, 5, 6, 7});
    auto clip = AudioClip::ParseWav(MakeWav(layout), "collect.wav");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    const AudioClip& c = *clip.value();
    EXPECT_EQ(c.Name(), "collect.wav");
    EXPECT_EQ(c.Channels(), 1);
    EXPECT_EQ(c.SampleRate(), 8000);
    EXPECT_EQ(c.Frames(), 8u);
    EXPECT_DOUBLE_EQ(c.LengthSeconds(), 8.0 / 8000.0);
    EXPECT_EQ(c.Samples(), (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 5, 6, 7}));
}

TEST(AudioClipTest, EightBitSamplesAreWidenedAroundTheirMidpoint) {
    WavLayout layout;
    layout.bits = 8;
    layout.channels = 2;
    layout.rate = 11025;
    // The explicit length is needed because the second byte is zero and would otherwise end the
    // string after one byte. Unsigned 8-bit silence is 0x80, so each sample becomes (byte - 128) *
    // 256: 0xff gives 127 * 256 = 32512 and 0x00 gives -32768.
    layout.data = std::string("\x80\x00\xff\x81\x7f\x80", 6);  // three stereo frames
    auto clip = AudioClip::ParseWav(MakeWav(layout), "s");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip.value()->Channels(), 2);
    EXPECT_EQ(clip.value()->Frames(), 3u);
    EXPECT_EQ(clip.value()->Samples(), (std::vector<int16_t>{0, -32768, 32512, 256, -256, 0}));
}

// One accepted file and the shape expected of its clip. The expected rate is not listed, because
// the test reads it from the layout itself.
struct GoodWav {
    const char* label;
    WavLayout layout;
    int channels;
    size_t frames;
};

class GoodWavTest : public ::testing::TestWithParam<GoodWav> {};

TEST_P(GoodWavTest, Parses) {
    auto clip = AudioClip::ParseWav(MakeWav(GetParam().layout), "x");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip.value()->Channels(), GetParam().channels);
    EXPECT_EQ(clip.value()->Frames(), GetParam().frames);
    EXPECT_EQ(clip.value()->SampleRate(), static_cast<int>(GetParam().layout.rate));
}

// Starts from a valid mono 16-bit file of four samples and lets the callback alter it. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
WavLayout With(void (*change)(WavLayout&)) {
    WavLayout s;
    s.data = Samples16({1, 2, 3, 4});
    change(s);
    return s;
}

// Frame counts follow from the four default samples: mono gives 4 frames, stereo gives 2. The
// label becomes part of the test name, so it must be unique within the suite and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Files, GoodWavTest,
                         ::testing::Values(GoodWav{"Plain", With([](WavLayout&) {}), 1, 4},
                                           GoodWav{"Stereo44100", With([](WavLayout& s) {
                                                       s.channels = 2;
                                                       s.rate = 44100;
                                                   }),
                                                   2, 2},
                                           GoodWav{"OddRate", With([](WavLayout& s) { s.rate = 12345; }), 1, 4},
                                           GoodWav{"Extensible", With([](WavLayout& s) { s.extensible = true; }), 1, 4},
                                           // An odd-sized chunk before the format is padded to an even length.
                                           GoodWav{"ListChunkFirst", With([](WavLayout& s) {
                                                       s.extraChunkBeforeFormat = test::Chunk("LIST", "abc");
                                                   }),
                                                   1, 4},
                                           GoodWav{"EightBitOddLength", With([](WavLayout& s) {
                                                       s.bits = 8;
                                                       // Three one-byte samples make MakeWav append a pad
                                                       // byte that the stated size leaves out. Counting the
                                                       // pad would give 4 frames instead of 3.
                                                       s.data = "\x80\x80\x80";
                                                   }),
                                                   1, 3},
                                           GoodWav{"NoSamples", With([](WavLayout& s) { s.data.clear(); }), 1, 0}),
                         [](const ::testing::TestParamInfo<GoodWav>& param) { return std::string(param.param.label); });

// One refused file and a fragment its error message must contain. The bytes are a std::string
// because WAV headers hold zero bytes.
struct BadWav {
    const char* label;
    std::string bytes;
    const char* errorPart;
};

class BadWavTest : public ::testing::TestWithParam<BadWav> {};

TEST_P(BadWavTest, IsRefusedWithAReason) {
    auto clip = AudioClip::ParseWav(GetParam().bytes, "bad");
    ASSERT_FALSE(clip.ok());
    EXPECT_NE(clip.error().message.find(GetParam().errorPart), std::string::npos) << clip.error().message;
}

std::string Wav(void (*change)(WavLayout&)) {
    return MakeWav(With(change));
}

// Each entry breaks one thing, so the expected message can be tied to its cause. Literals with
// embedded zeros carry the s suffix to keep their full length; HeaderOnly is 11 bytes, one short
// of the 12 that RIFF, size and WAVE take. HugeChunkSize states 8 + 0x7ffffff0 = 2147483640 bytes,
// and adding the data offset of 44 would overflow a signed 32-bit sum.
INSTANTIATE_TEST_SUITE_P(
    Files, BadWavTest,
    ::testing::Values(
        BadWav{"Empty", "", "too short"}, BadWav{"HeaderOnly", "RIFF\x04\x00\x00\x00WAV"s, "too short"},
        BadWav{"NotRiff", "RIFX" + Wav([](WavLayout&) {}).substr(4), "not a RIFF"},
        BadWav{"NotWave", Wav([](WavLayout&) {}).replace(8, 4, "AVI "), "not a RIFF"},
        BadWav{"NoFormat", Wav([](WavLayout& s) { s.omitFormat = true; }), "format chunk"},
        BadWav{"NoData", Wav([](WavLayout& s) { s.omitData = true; }), "no data"},
        BadWav{"DataBeforeFormat", Wav([](WavLayout& s) { s.dataBeforeFormat = true; }), "before the format"},
        BadWav{"DataRunsPastEnd", Wav([](WavLayout& s) { s.dataSizeDelta = 2; }), "truncated"},
        BadWav{"HugeChunkSize", Wav([](WavLayout& s) { s.dataSizeDelta = 0x7ffffff0; }), "truncated"},
        BadWav{"HalfFrame", Wav([](WavLayout& s) {
                   s.channels = 2;
                   // Three 16-bit samples are 6 bytes, but a stereo frame takes 4, so the data
                   // ends after one and a half frames.
                   s.data = test::Samples16({1, 2, 3});
               }),
               "middle of a frame"},
        BadWav{"FloatSamples", Wav([](WavLayout& s) {
                   s.format = 3;
                   s.bits = 32;
                   // Sixteen bytes are four whole 32-bit frames, which leaves the format as the
                   // only reason to refuse.
                   s.data = std::string(16, '\0');
               }),
               "only PCM"},
        BadWav{"ExtensibleFloat", Wav([](WavLayout& s) {
                   s.extensible = true;
                   // In an extensible header the main format field holds 0xFFFE and this 3 goes
                   // into the sub-format, so the parser has to look there to refuse it.
                   s.format = 3;
               }),
               "only PCM"},
        BadWav{"Compressed", Wav([](WavLayout& s) { s.format = 2; }), "only PCM"},
        BadWav{"ThreeChannels", Wav([](WavLayout& s) {
                   s.channels = 3;
                   // Exactly one whole three-channel frame, so the channel count is at fault and
                   // not the data length.
                   s.data = test::Samples16({1, 2, 3});
               }),
               "channel count"},
        BadWav{"NoChannels", Wav([](WavLayout& s) { s.channels = 0; }), "channel count"},
        BadWav{"TwentyFourBits", Wav([](WavLayout& s) {
                   s.bits = 24;
                   // Two whole 3-byte mono frames, so the length is consistent with the
                   // unsupported size.
                   s.data = std::string(6, '\0');
               }),
               "sample size"},
        BadWav{"ZeroRate", Wav([](WavLayout& s) { s.rate = 0; }), "sample rate"},
        BadWav{"WrongBlockSize", Wav([](WavLayout& s) { s.blockAlignDelta = 2; }), "block size"},
        BadWav{"ShortFormatChunk", "RIFF\x14\x00\x00\x00WAVEfmt \x04\x00\x00\x00\x01\x00\x01\x00"s, "too short"}),
    [](const ::testing::TestParamInfo<BadWav>& param) { return std::string(param.param.label); });

TEST(AudioClipTest, EveryTruncationOfAGoodFileIsHandled) {
    WavLayout layout;
    layout.extraChunkBeforeFormat = test::Chunk("LIST", "info!");
    // Twelve data bytes need no pad byte, so even the longest prefix, 69 of 70 bytes, has lost
    // sample data and must be refused.
    layout.data = Samples16({1, 2, 3, 4, 5, 6});
    const std::string whole = MakeWav(layout);
    for (size_t n = 0; n < whole.size(); ++n) {
        // A copy in its own buffer lets the address sanitizer catch any read past the end.
        std::vector<char> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        // The view carries its own length, since the prefix has no terminator. At n = 0 its data
        // pointer may be null.
        auto clip = AudioClip::ParseWav(std::string_view(prefix.data(), prefix.size()), "cut");
        EXPECT_FALSE(clip.ok()) << "accepted a file cut to " << n << " bytes";
    }
    EXPECT_TRUE(AudioClip::ParseWav(whole, "whole").ok());
}

TEST(AudioClipTest, LoadWavNamesTheClipAfterItsFile) {
    const std::string folder = std::filesystem::temp_directory_path() / "echo-audio-clip-test";
    // An existing folder is no error and the streams below truncate old files, so leftovers from
    // an interrupted run do not matter.
    std::filesystem::create_directories(folder);
    WavLayout layout;
    layout.data = Samples16({9, 9});
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadWav opens it.
    std::ofstream(folder + "/dead.wav", std::ios::binary) << MakeWav(layout);
    std::ofstream(folder + "/broken.wav", std::ios::binary) << "RIFF";

    auto clip = AudioClip::LoadWav(folder + "/dead.wav");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip.value()->Name(), "dead.wav");

    auto broken = AudioClip::LoadWav(folder + "/broken.wav");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("broken.wav"), std::string::npos);

    auto missing = AudioClip::LoadWav(folder + "/missing.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("missing.wav"), std::string::npos);
    std::filesystem::remove_all(folder);
}

// Five samples in two channels make two whole frames, and 2 / 100 gives 0.02 s. ParseWav, by
// contrast, refuses data that ends inside a frame.
TEST(AudioClipTest, FromSamplesDropsATrailingPartialFrame) {
    auto clip = AudioClip::FromSamples("tone", {1, 2, 3, 4, 5}, 2, 100);
    EXPECT_EQ(clip->Frames(), 2u);
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 0.02);
    EXPECT_EQ(clip->Name(), "tone");
}

}  // namespace
}  // namespace echo
