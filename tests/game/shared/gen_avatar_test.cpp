// The nickname and flag generator: which nickname file it reads and what it says when it cannot,
// the fallback names, how often a flag shows, flags by stored name, and flag pictures loaded.

#include <fstream>
#include <set>
#include <string>

#include "game/shared/gen_avatar.h"
#include "platform/image/png_writer.h"
#include "platform/render/picture_library.h"
#include "platform/storage/app_folders.h"
#include "tests/game/game_test_support.h"
#include "tests/game/ghost/ghost_playback_world.h"

namespace echo::game::test {
namespace {

// The streaming and resources paths are process-wide, so the constructor points them at this
// test's own folders before a generator exists, and the destructor clears them so that no later
// test reads from here.
class GenAvatarTest : public GhostWorld {
protected:
    GenAvatarTest() {
        AppFolders::Current().SetStreamingAssetsPath(streaming.Path());
        AppFolders::Current().SetResourcesPath(resources.Path());
    }
    ~GenAvatarTest() override {
        AppFolders::Current().SetStreamingAssetsPath("");
        AppFolders::Current().SetResourcesPath("");
    }

    /// Writes text into every nickname file, so whichever the generator draws holds it.
    void AllNicknameFiles(const std::string& text) {
        // The files are named by number, 0.json up to one below kNicknameFileCount, which is the
        // range the missing-file test expects in the warning.
        for (int k = 0; k < GenAvatar::kNicknameFileCount; ++k)
            std::ofstream(streaming.File(std::to_string(k) + ".json")) << text;
    }
    // Nickname file and flag folder are read as the component is created, so a test has to write
    // its files before calling this. Each call adds another object to the same scene.
    GenAvatar* Create() { return scene->CreateObject("GenAvatar")->AddComponent<GenAvatar>(); }

    TempDir streaming;
    TempDir resources;
};

// A whole number written in decimal without a sign or leading zeros, or -1.
long Number(const std::string& text) {
    // Nine digits at most keep the value within 999999999, which fits even a 32-bit long, so
    // std::stol cannot overflow. A lone 0 is accepted, while 007 gives -1.
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return -1;
    for (char ch : text)
        if (ch < '0' || ch > '9') return -1;
    return std::stol(text);
}

bool IsPlayerNumber(const std::string& nick) {
    if (nick.rfind("Player", 0) != 0) return false;
    // Skips the six letters of Player. For example Player10000 leaves 10000, which is in range,
    // and Player alone leaves an empty text, which Number turns into -1.
    const long n = Number(nick.substr(6));
    return n >= 10000 && n <= 99998;
}

// The streaming folder is left empty, so whichever file number the generator draws, the file is
// missing.
TEST_F(GenAvatarTest, MissingNicknameFileWarnsWithItsPathAndFallsBackToPlayerNumbers) {
    GenAvatar* generator = Create();
    EXPECT_EQ(GenAvatar::i.Get(), generator);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    const std::string line = log.Lines()[0].text;
    const std::string prefix = "Dosya bulunamadi: " + streaming.Path() + "/";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // The 5 is the length of .json, so the line must have at least one character between the
    // folder and the extension.
    ASSERT_GT(line.size(), prefix.size() + 5);
    EXPECT_EQ(line.substr(line.size() - 5), ".json") << line;
    // Cuts out what stands between prefix and extension: a line ending in /7.json leaves 7.
    const long file = Number(line.substr(prefix.size(), line.size() - prefix.size() - 5));
    EXPECT_TRUE(file >= 0 && file < GenAvatar::kNicknameFileCount) << line;
    std::set<std::string> names;
    for (int k = 0; k < 50; ++k) {
        const std::string nick = generator->GenNick();
        EXPECT_TRUE(IsPlayerNumber(nick)) << nick;
        names.insert(nick);
    }
    // Fifty draws from the 89999 numbers between 10000 and 99998 make 1225 pairs, so about 0.014
    // repeats are expected. Ten or more would mean the numbers are hardly random.
    EXPECT_GT(names.size(), 40u);
}

TEST_F(GenAvatarTest, NicknameFilesFeedTheNamesOrReportWhyNot) {
    // An empty names list is valid and logs nothing, yet still falls back to a Player number. A
    // nickname of the wrong type is reported as a read error just like broken JSON, and unknown
    // keys are ignored.
    const struct {
        const char* text;
        const char* logged;  // "" for nothing
        const char* nick;    // "" for a Player number
    } cases[] = {
        {R"({"names":[{"n":"Zed"}]})", "", "Zed"},
        {R"({"names":[{"n":"Zed","x":1}],"other":true})", "", "Zed"},
        {R"({"names":[]})", "", ""},
        {"not json", "JSON okuma hatasi: ", ""},
        {R"({"names":[{"n":7}]})", "JSON okuma hatasi: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AllNicknameFiles(c.text);
        // Lines from earlier cases are dropped before the generator is created, because creating
        // it is what logs.
        log.Clear();
        GenAvatar* generator = Create();
        if (*c.logged) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
            EXPECT_EQ(log.Lines()[0].text.rfind(c.logged, 0), 0u) << log.Lines()[0].text;
            EXPECT_GT(log.Lines()[0].text.size(), std::string(c.logged).size()) << "with the parser's message";
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
        const std::string nick = generator->GenNick();
        if (*c.nick) {
            EXPECT_EQ(nick, c.nick);
        } else {
            EXPECT_TRUE(IsPlayerNumber(nick)) << nick;
        }
    }
}

TEST_F(GenAvatarTest, AboutThreeInTenGhostsShowAFlag) {
    GenAvatar* generator = Create();
    generator->flags = {"de", "fr", "tr"};
    generator->emptyFlag = "none";
    int shown = 0;
    std::set<std::string> seen;
    for (int k = 0; k < 3000; ++k) {
        const std::string flag = generator->GenFlag();
        seen.insert(flag);
        // The comparison adds 1 for each real flag and 0 for the empty one.
        shown += flag != "none";
    }
    EXPECT_EQ(seen, (std::set<std::string>{"de", "fr", "none", "tr"}));
    // With 3000 draws at 0.3 the standard deviation is about 0.008, so a margin of 0.04 is nearly
    // five of them and a chance failure is very unlikely.
    EXPECT_NEAR(shown / 3000.0, 0.3, 0.04);
    generator->flags.clear();
    // With no flags to choose from, the empty flag is the only possible answer, whatever the draw.
    EXPECT_EQ(generator->GenFlag(), "none");
}

TEST_F(GenAvatarTest, FlagByNameIsExactAndTheFirstOfTwins) {
    GenAvatar* generator = Create();
    generator->flags = {"de", "tr", "tr"};
    generator->emptyFlag = "none";
    EXPECT_EQ(generator->getFlagSpriteFromName("tr"), "tr");
    // Letter case counts, and a name that is not in the list gives the empty flag rather than an
    // error.
    EXPECT_EQ(generator->getFlagSpriteFromName("TR"), "none");
    EXPECT_EQ(generator->getFlagSpriteFromName(""), "none");
    EXPECT_EQ(generator->getFlagSpriteFromName("goFlag"), "none");
}

TEST_F(GenAvatarTest, FlagPicturesOfTheFlagsFolderAreListedAndLoaded) {
    std::filesystem::create_directories(resources.Path() + "/Flags");
    RgbaImage picture;
    picture.width = 4;
    picture.height = 3;
    // Four bytes per pixel make 4 * 3 * 4 = 48, the size expected again once the picture has been
    // loaded.
    picture.rgba.assign(4 * 3 * 4, 200);
    ASSERT_TRUE(WritePng(picture, resources.Path() + "/Flags/zz.png").ok());
    ASSERT_TRUE(WritePng(picture, resources.Path() + "/Flags/aa.png").ok());
    std::ofstream(resources.Path() + "/Flags/broken.png") << "no picture";
    GenAvatar* generator = Create();
    // The names come without their extension and in alphabetical order, although zz was written
    // first. The unreadable file is listed as well, but it gets no picture and is named in the
    // log.
    EXPECT_EQ(generator->flags, (std::vector<std::string>{"aa", "broken", "zz"}));
    const Picture* loaded = PictureLibrary::Current().Find("zz");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->width, 4);
    EXPECT_EQ(loaded->rgba.size(), 48u);
    EXPECT_TRUE(log.HasSubstring("broken.png"));
    EXPECT_EQ(PictureLibrary::Current().Find("broken"), nullptr);
}

}  // namespace
}  // namespace echo::game::test
