// Account deletion in the real menu scene: the confirmation number, wrong and right entries, a
// reopened panel, and the wipe three seconds after the right number.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/menu/delete_account.h"
#include "platform/core/random.h"
#include "platform/ui/input_field.h"
#include "tests/game/menu/menu_test_world.h"

namespace echo::game::test {
namespace {

namespace fs = std::filesystem;

// Drives the account deletion panel of the loaded menu scene through presses and typed text, then
// reads the outcome from the panel's marks, the preference store, the data folder and the log.
// Each test opens the menu first and the panel second, because the helpers find their objects by
// path in the loaded scene.
class DeleteAccountTest : public MenuWorld {
protected:
    DeleteAccount& Panel() { return *Get<DeleteAccount>("DeleteAccount"); }
    void OpenPanel() {
        Press("Canvas/TopBar/SettingsButton");
        Press("Settings/Card/DeleteButton");
    }
    void Type(const std::string& text) { Get<InputField>("DeleteAccount/Card/NumInput")->SetText(text); }
    // The marks join in a fixed order, and all but the last carry a trailing space: a refused
    // entry reads "wrong yes no", an accepted one "ok " because both buttons are gone.
    std::string Marks() {
        std::string marks;
        if (Shown("DeleteAccount/Card/OkMark")) marks += "ok ";
        if (Shown("DeleteAccount/Card/WrongMark")) marks += "wrong ";
        if (Shown("DeleteAccount/Card/YesButton")) marks += "yes ";
        if (Shown("DeleteAccount/Card/NoButton")) marks += "no";
        return marks;
    }
};

TEST_F(DeleteAccountTest, TheNumberIsFiveDigitsAndSurvivesReopening) {
    OpenMenu();
    OpenPanel();
    const int number = Panel().randomDeleteNums;
    EXPECT_GE(number, 10000);
    // The upper bound is exclusive, so 99998 is the largest number that passes.
    EXPECT_LT(number, 99999);
    EXPECT_EQ(Get<TextLabel>("DeleteAccount/Card/Number")->text, std::to_string(number));
    // One character can't equal a five-digit number, so this entry is wrong whatever was drawn.
    Type("1");
    Press("DeleteAccount/Card/YesButton");
    EXPECT_EQ(Marks(), "wrong yes no");
    Press("DeleteAccount/Card/NoButton");
    OpenPanel();
    // Reopening keeps the number but clears the typed text and the wrong mark.
    EXPECT_EQ(Panel().randomDeleteNums, number);
    EXPECT_EQ(Get<InputField>("DeleteAccount/Card/NumInput")->text, "");
    EXPECT_EQ(Marks(), "yes no");
}

TEST_F(DeleteAccountTest, ASeededRunShowsTheSameNumber) {
    // The number comes from the shared random: the same seed, the same menu, the same number.
    OpenMenu();
    // Seeding comes after the menu has opened, so random draws made while it loads can't shift the
    // number.
    SeedSharedRandom(5);
    OpenPanel();
    const int first = Panel().randomDeleteNums;
    // Reopening the panel alone would keep the first number; a newly opened menu is needed for a
    // second draw.
    OpenMenu();
    SeedSharedRandom(5);
    OpenPanel();
    EXPECT_EQ(Panel().randomDeleteNums, first);
}

TEST_F(DeleteAccountTest, OnlyTheExactNumberIsAccepted) {
    OpenMenu();
    OpenPanel();
    const std::string number = std::to_string(Panel().randomDeleteNums);
    // For 12345 these are an empty entry, "012345", "12345 ", " 12345" and "1234". Parsing the
    // entry as an integer could let the padded ones through, so the text itself has to match.
    for (const std::string& wrong : {std::string(""), "0" + number, number + " ", " " + number, number.substr(0, 4)}) {
        SCOPED_TRACE("\"" + wrong + "\"");
        // Straight into the field's text: the field itself stops at five characters.
        Get<InputField>("DeleteAccount/Card/NumInput")->text = wrong;
        Press("DeleteAccount/Card/YesButton");
        EXPECT_EQ(Marks(), "wrong yes no");
    }
    // Five refusals before this don't lock the panel: the right number still works.
    Type(number);
    Press("DeleteAccount/Card/YesButton");
    EXPECT_EQ(Marks(), "ok ");
}

TEST_F(DeleteAccountTest, TheRightNumberWipesTheStoreAndTheDataFolderAfterThreeSeconds) {
    fs::create_directories(data.File("ghost_records"));
    std::ofstream(data.File("ghost_records/Level1.json")) << "{}";
    fs::create_directories(data.File("cache/deep/er"));
    std::ofstream(data.File("cache/deep/er/g.json")) << "{}";
    TempDir outside;
    std::ofstream(outside.File("keep.txt")) << "not the game's";
    // The wipe has to remove the link itself without following it, or keep.txt in the outside
    // folder would be lost.
    fs::create_directory_symlink(outside.Path(), data.File("link_out"));
    prefs.Store().SetString("Map_DevCourse", "DevCourse");
    OpenMenu();
    OpenPanel();
    Type(std::to_string(Panel().randomDeleteNums));
    Press("DeleteAccount/Card/YesButton");
    // Just short of the three seconds nothing may be gone yet; the 0.2 s further down carries the
    // run past them to 3.1 s.
    RunSeconds(2.9);
    EXPECT_TRUE(fs::exists(data.File("ghost_records/Level1.json")));
    EXPECT_TRUE(prefs.Store().HasKey("Map_DevCourse"));
    EXPECT_FALSE(ApplicationEndRequested());

    RunSeconds(0.2);
    EXPECT_EQ(prefs.Store().Size(), 0u);
    // Only the contents go, nested folders included; the data folder itself stays.
    EXPECT_TRUE(fs::is_directory(data.Path()));
    EXPECT_TRUE(fs::is_empty(data.Path()));
    EXPECT_TRUE(fs::exists(outside.File("keep.txt")));
    EXPECT_TRUE(log.Has("Deletion completed."));
    EXPECT_TRUE(ApplicationEndRequested());
    EXPECT_EQ(Marks(), "ok ");
}

TEST_F(DeleteAccountTest, AFailedWipeIsLoggedAndTheGameStaysOpen) {
    OpenMenu();
    OpenPanel();
    // The data folder cannot be opened as a folder: the wipe stops at its first step.
    const std::string notAFolder = data.File("plain_file");
    std::ofstream(notAFolder) << "x";
    AppFolders::Current().SetPersistentDataPath(notAFolder);
    prefs.Store().SetString("Map_DevCourse", "DevCourse");
    Type(std::to_string(Panel().randomDeleteNums));
    Press("DeleteAccount/Card/YesButton");
    RunSeconds(3.1);
    EXPECT_EQ(prefs.Store().Size(), 0u);  // the preferences go first
    EXPECT_TRUE(log.HasSubstring("DeleteAccount: cannot open folder"));
    EXPECT_FALSE(log.Has("Deletion completed."));
    // The game is asked to end only after a completed wipe, so a failure leaves it running.
    EXPECT_FALSE(ApplicationEndRequested());
    EXPECT_TRUE(fs::exists(notAFolder));
}

}  // namespace
}  // namespace echo::game::test
