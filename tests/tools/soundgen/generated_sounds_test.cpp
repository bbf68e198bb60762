// The clips the build generated into the build tree's streaming assets folder: every one exists,
// loads through the game's clip loader in the game's format, is audible without clipping, has no
// DC offset, and the music is long enough and loops without a click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/storage/app_folders.h"
#include "tools/soundgen/game_music.h"
#include "tools/soundgen/sound_catalog.h"
#include "tools/soundgen/wav_writer.h"

namespace echo::soundgen {
namespace {

const std::string kSoundFolder = ECHO_BINARY_DIR "/assets/sounds";

AudioClipPtr LoadGenerated(const std::string& name) {
    auto clip = AudioClip::LoadWav(kSoundFolder + "/" + name + ".wav");
    EXPECT_TRUE(clip.ok()) << clip.error().message;
    return clip.ok() ? clip.value() : nullptr;
}

double Db(double level) {
    return 20.0 * std::log10(std::max(level, 1e-9) / 32768.0);
}

TEST(GeneratedSounds, EveryClipIsAudibleMono16BitAt44kWithoutClippingOrDc) {
    for (const ClipRecipe& recipe : AllClips()) {
        SCOPED_TRACE(recipe.name);
        AudioClipPtr clip = LoadGenerated(recipe.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->SampleRate(), 44100);
        ASSERT_GT(clip->Frames(), 1000u);
        const auto& s = clip->Samples();
        int peak = 0;
        double sum = 0.0, squares = 0.0;
        for (int16_t v : s) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            sum += v;
            squares += static_cast<double>(v) * v;
        }
        const double n = static_cast<double>(s.size());
        // Set to its level, a little below full scale, and never at the rails.
        EXPECT_LT(peak, 32767);
        EXPECT_NEAR(Db(peak), recipe.peakDb, 0.1);
        EXPECT_GT(Db(std::sqrt(squares / n)), -35.0) << "too quiet to hear";
        EXPECT_LT(std::abs(sum / n), 65.0) << "DC offset";
        if (!recipe.loops) {
            // One-shots start and end at silence: no click when they start or stop.
            EXPECT_EQ(s.front(), 0);
            EXPECT_EQ(s.back(), 0);
            EXPECT_LT(clip->LengthSeconds(), 2.0);
        }
    }
}

TEST(GeneratedSounds, MusicLastsHalfAMinuteAndItsEndJoinsItsStart) {
    AudioClipPtr music = LoadGenerated("gamemusic");
    ASSERT_NE(music, nullptr);
    EXPECT_GE(music->LengthSeconds(), 30.0);
    EXPECT_EQ(music->Frames(), static_cast<size_t>(MusicLoopSamples()));
    const auto& s = music->Samples();
    const size_t n = s.size();
    // Around the seam the music runs on as anywhere else: the jump from the last sample to the
    // first is no bigger than the jumps between neighbours just before and after it.
    auto step = [&](size_t i) { return std::abs(static_cast<int>(s[(i + 1) % n]) - static_cast<int>(s[i])); };
    int nearby = 0;
    for (size_t k = 1; k <= 256; ++k) nearby = std::max({nearby, step(n - 1 - k), step(k - 1)});
    const int seam = step(n - 1);
    EXPECT_LE(seam, nearby);
    EXPECT_LT(seam, 1500);
    // The loop does not begin or end in silence (a fade would be heard as a gap at each repeat).
    int startLevel = 0, endLevel = 0;
    for (size_t k = 0; k < 4410; ++k) {
        startLevel = std::max(startLevel, std::abs(static_cast<int>(s[k])));
        endLevel = std::max(endLevel, std::abs(static_cast<int>(s[n - 1 - k])));
    }
    EXPECT_GT(startLevel, 1000);
    EXPECT_GT(endLevel, 1000);
}

TEST(GeneratedSounds, FilesOnDiskAreWhatTheGeneratorMakesNow) {
    // Regenerating a short clip gives the very bytes the build wrote: the build ran this generator.
    for (const char* name : {"click2", "footstep3"}) {
        SCOPED_TRACE(name);
        AudioClipPtr clip = LoadGenerated(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Samples(), ToPcm16(MakeFinishedClip(name)));
    }
}

TEST(GeneratedSounds, TheGamesClipLibraryFindsEveryClipInTheBuildTree) {
    // No folder set: the process-wide library reads the streaming assets "sounds" folder, which in
    // a build tree is where the build generated the clips.
    AudioClipLibrary& library = AudioClipLibrary::Current();
    ASSERT_TRUE(library.Folder().empty());
    EXPECT_EQ(library.ReadFolder(), AppFolders::Current().StreamingAssetsPath() + "/sounds");
    EXPECT_EQ(library.ReadFolder(), kSoundFolder);
    for (const ClipRecipe& recipe : AllClips()) {
        auto clip = library.Get(recipe.name);
        EXPECT_TRUE(clip.ok()) << clip.error().message;
    }
    library.Clear();

    // A library of its own reads no folder until told one.
    AudioClipLibrary own;
    EXPECT_EQ(own.ReadFolder(), "");
    auto missing = own.Get("collect");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("no clip folder set"), std::string::npos);
}

TEST(GeneratedSounds, TheProgramWritesTheNamedClipsAndRefusesUnknownOnes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "echo-soundgen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern + "/sounds";
    const std::string program = ECHO_SOUNDGEN_PATH;
    EXPECT_EQ(std::system((program + " " + folder + " click2 lockdoor").c_str()), 0);
    auto clip = AudioClip::LoadWav(folder + "/click2.wav");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip.value()->Samples(), LoadGenerated("click2")->Samples());
    EXPECT_TRUE(std::filesystem::exists(folder + "/lockdoor.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/collect.wav"));
    // A misspelt name is a usage error (exit status 2), and no stray partial files stay behind.
    EXPECT_EQ(WEXITSTATUS(std::system((program + " " + folder + " Collect 2>/dev/null").c_str())), 2);
    EXPECT_EQ(WEXITSTATUS(std::system((program + " 2>/dev/null").c_str())), 2);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 2u);
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace echo::soundgen
