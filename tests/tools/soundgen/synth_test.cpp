// The generator's building blocks and its WAV writer: what the sounds are made of and the file
// format the game's clip loader reads.

#include "tools/soundgen/synth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_clip.h"
#include "tools/soundgen/game_music.h"
#include "tools/soundgen/sound_catalog.h"
#include "tools/soundgen/wav_writer.h"

namespace echo::soundgen {
namespace {

// Samples include both int16 extremes and the values next to zero, so a slip in sign or byte order
// shows.
TEST(SoundgenWav, WrittenBytesLoadBackSampleForSample) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321};
    auto clip = AudioClip::ParseWav(WavBytes(samples, kSampleRate), "x");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip.value()->Channels(), 1);
    EXPECT_EQ(clip.value()->SampleRate(), 44100);
    EXPECT_EQ(clip.value()->Samples(), samples);
    // The RIFF size counts everything after its own field.
    const std::string bytes = WavBytes(samples, kSampleRate);
    // 44 header bytes plus two per mono sample: 7 samples give 58 bytes, so the size field must
    // read 50.
    EXPECT_EQ(bytes.size(), 44u + 2u * samples.size());
    // The field is little-endian; its two low bytes are enough for a file this small.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]) + 256u * static_cast<unsigned char>(bytes[5]), bytes.size() - 8u);

    // A failed write comes back as text, which must name the path.
    EXPECT_NE(WriteWav("/nonexistent-folder/x.wav", samples, kSampleRate).find("/nonexistent-folder/x.wav"),
              std::string::npos);
}

TEST(SoundgenLevels, PcmConversionRoundsAndClampsAndPeaksLandWhereAsked) {
    // Full scale is 32767 on both sides, so -1.0 gives -32767 and only clamped input reaches
    // -32768. 0.5 scales to 16383.5 and rounds up.
    EXPECT_EQ(ToPcm16({0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f}),
              (std::vector<int16_t>{0, 32767, -32767, 32767, -32768, 16384}));

    Signal s = {0.0f, 0.2f, -0.4f, 0.1f};
    // The peak is the magnitude of the negative sample, 0.4. It must become about 0.501, with one
    // gain for all samples, so ratios survive.
    NormalizePeak(s, -6.0);
    EXPECT_NEAR(Peak(s), std::pow(10.0, -6.0 / 20.0), 1e-6);
    EXPECT_NEAR(s[1] / s[2], -0.5f, 1e-6);
    // Silence has no peak to scale from, so it must stay zero instead of becoming NaN.
    Signal silent(10, 0.0f);
    NormalizePeak(silent, -3.0);
    EXPECT_EQ(Peak(silent), 0.0f);

    // The mean is (1.25 + 99 * 0.25) / 100 = 0.26; subtracting it leaves only float rounding in
    // the sum.
    Signal offset(100, 0.25f);
    offset[0] = 1.25f;
    RemoveDc(offset);
    double sum = 0.0;
    for (float v : offset) sum += v;
    EXPECT_NEAR(sum, 0.0, 1e-4);

    Signal edges(1000, 1.0f);
    FadeEdges(edges, 0.001, 0.001);
    EXPECT_EQ(edges.front(), 0.0f);
    EXPECT_EQ(edges.back(), 0.0f);
    EXPECT_EQ(edges[500], 1.0f);
}

TEST(SoundgenNoise, SeedsGiveRepeatableDistinctStreams) {
    Rng a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float x = a.Noise();
        EXPECT_EQ(x, b.Noise());
        EXPECT_GE(x, -1.0f);
        EXPECT_LT(x, 1.0f);
        // One differing draw is enough. The short circuit stops drawing from c after that, which
        // does not disturb the comparison of a with b.
        differs = differs || x != c.Noise();
    }
    EXPECT_TRUE(differs);
}

TEST(SoundgenFilters, LowAndHighPassSplitLowAndHighTones) {
    // Steady-state gain of a sine through each filter.
    auto gain = [](auto&& filter, double hz) {
        float peak = 0.0f;
        for (int i = 0; i < kSampleRate / 2; ++i) {
            const float y = filter.Process(static_cast<float>(std::sin(2.0 * kPi * hz * i / kSampleRate)));
            // The first quarter second is skipped so that the filter's start-up transient cannot
            // count as gain.
            if (i > kSampleRate / 4) peak = std::max(peak, std::abs(y));
        }
        return peak;
    };
    EXPECT_GT(gain(Biquad(Biquad::Shape::LowPass, 1000.0, 0.707), 100.0), 0.95f);
    EXPECT_LT(gain(Biquad(Biquad::Shape::LowPass, 1000.0, 0.707), 8000.0), 0.05f);
    EXPECT_LT(gain(Biquad(Biquad::Shape::HighPass, 1000.0, 0.707), 100.0), 0.05f);
    // A band-pass has unit gain at its centre, hence a check from both sides here and only upper
    // limits away from it.
    EXPECT_NEAR(gain(Biquad(Biquad::Shape::BandPass, 1000.0, 2.0), 1000.0), 1.0f, 0.02f);
    EXPECT_LT(gain(Biquad(Biquad::Shape::BandPass, 1000.0, 2.0), 150.0), 0.1f);
    EXPECT_LT(gain(OnePoleLowPass(200.0), 5000.0), 0.1f);
    EXPECT_LT(gain(OnePoleHighPass(5000.0), 100.0), 0.05f);
}

TEST(SoundgenEnvelopes, StartAtSilenceAndEndAfterTheirRelease) {
    // The checks fix the argument order: time, note length, attack, decay, sustain level, release.
    // The release starts at the note's end, so silence falls at 1.0 + 0.3.
    EXPECT_EQ(Adsr(-0.1, 1.0, 0.1, 0.2, 0.5, 0.3), 0.0f);
    EXPECT_EQ(Adsr(0.0, 1.0, 0.1, 0.2, 0.5, 0.3), 0.0f);
    EXPECT_NEAR(Adsr(0.1, 1.0, 0.1, 0.2, 0.5, 0.3), 1.0f, 1e-6);
    EXPECT_NEAR(Adsr(0.99, 1.0, 0.1, 0.2, 0.5, 0.3), 0.5f, 0.01f);
    EXPECT_EQ(Adsr(1.3, 1.0, 0.1, 0.2, 0.5, 0.3), 0.0f);
    EXPECT_EQ(Pluck(0.0, 0.01, 0.1), 0.0f);
    // The decay runs from time zero, not from the end of the attack: 0.01 / 0.1 gives exp(-0.1),
    // about 0.905.
    EXPECT_NEAR(Pluck(0.01, 0.01, 0.1), std::exp(-0.1), 1e-6);
}

TEST(SoundgenCatalog, TheSameRecipeMakesTheSameSamplesAndUnknownNamesMakeNothing) {
    EXPECT_EQ(ToPcm16(MakeFinishedClip("lockdoor")), ToPcm16(MakeFinishedClip("lockdoor")));
    EXPECT_TRUE(MakeFinishedClip("Collect").empty());
    EXPECT_TRUE(MakeFinishedClip("footstep5").empty());
}

TEST(SoundgenLoop, NotesAndEffectTailsThatRunPastTheEndCarryOnAtTheStart) {
    Signal loop(100, 0.0f);
    Signal note(30);
    for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<float>(i + 1);
    // Ten samples fit in 90 to 99 and the other twenty wrap to 0 to 19. The gain of 2 makes the
    // last one 30 * 2 = 60.
    AddToLoop(loop, note, 90, 2.0f);
    EXPECT_EQ(loop[89], 0.0f);
    EXPECT_EQ(loop[90], 2.0f);
    EXPECT_EQ(loop[99], 20.0f);
    EXPECT_EQ(loop[0], 22.0f);  // the note's 11th sample
    EXPECT_EQ(loop[19], 60.0f);
    EXPECT_EQ(loop[20], 0.0f);

    // An echo of a click near the end is heard near the start, as it is when the loop repeats.
    Signal click(100, 0.0f);
    click[95] = 1.0f;
    const Signal echoed = LoopEffect(click, [](const Signal& s) {
        Signal out(s);
        Echo(out, 10.0 / kSampleRate, 0.5, 1.0);
        return out;
    });
    ASSERT_EQ(echoed.size(), click.size());
    // (After ten hops the echoes come round to the click itself, 0.5^10 later.)
    EXPECT_NEAR(echoed[95], 1.0f, 0.002f);
    EXPECT_NEAR(echoed[5], 0.5f, 0.002f);
    EXPECT_NEAR(echoed[15], 0.25f, 0.002f);
    // Hops of ten from 95 land only on indices ending in 5, so the neighbouring sample must stay
    // silent.
    EXPECT_NEAR(echoed[94], 0.0f, 1e-6f);
}

}  // namespace
}  // namespace echo::soundgen
