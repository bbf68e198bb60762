/*
 * Checks a clip library that turns names into WAV files under one folder and caches what it loads.
 * Each test gets its own temporary folder with two good files and one broken one, removed again
 * afterwards.
 */
#include "platform/audio/audio_clip_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/audio/wav_builder.h"

namespace echo {
namespace {

class AudioClipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "echo-clips-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and it
        // creates the folder.
        folder = mkdtemp(pattern.data());
        test::WavLayout layout;
        layout.data = test::Samples16({1, 2, 3, 4});
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the library reads it.
        std::ofstream(folder + "/collect.wav", std::ios::binary) << test::MakeWav(layout);
        std::filesystem::create_directory(folder + "/ui");
        std::ofstream(folder + "/ui/click2.wav", std::ios::binary) << test::MakeWav(layout);
        std::ofstream(folder + "/bad.wav", std::ios::binary) << "not a wav";
        library.SetFolder(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
    AudioClipLibrary library;
};

TEST_F(AudioClipLibraryTest, LoadsByNameOnceAndCaches) {
    auto first = library.Get("collect");
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first.value()->Frames(), 4u);
    auto again = library.Get("collect");
    ASSERT_TRUE(again.ok());
    // Compares pointers: a cached clip is shared, not decoded again.
    EXPECT_EQ(again.value(), first.value());
    auto withExtension = library.Get("collect.wav");
    ASSERT_TRUE(withExtension.ok());
    EXPECT_TRUE(library.Get("ui/click2").ok());
    // The cache is keyed by the name as given, so "collect" and "collect.wav" count separately
    // beside "ui/click2".
    EXPECT_EQ(library.Size(), 3u);
}

TEST_F(AudioClipLibraryTest, AddedClipsWinOverFiles) {
    auto tone = AudioClip::FromSamples("tone", {0, 0}, 1, 100);
    library.Add("collect", tone);
    EXPECT_EQ(library.Get("collect").value(), tone);
    // Clearing drops added clips too, so the next lookup falls back to the file.
    library.Clear();
    EXPECT_NE(library.Get("collect").value(), tone);
}

TEST_F(AudioClipLibraryTest, BadNamesAndFilesAreErrors) {
    struct Case {
        const char* name;
        const char* errorPart;
    };
    const Case cases[] = {
        {"missing", "missing.wav"},       {"bad", "bad.wav"},
        {"../collect", "bad clip name"},  {"ui/../../x", "bad clip name"},
        {"/etc/passwd", "bad clip name"}, {"", "bad clip name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = library.Get(c.name);
        ASSERT_FALSE(clip.ok());
        EXPECT_NE(clip.error().message.find(c.errorPart), std::string::npos) << clip.error().message;
    }
    // Failed lookups leave nothing in the cache.
    EXPECT_EQ(library.Size(), 0u);
}

}  // namespace
}  // namespace echo
