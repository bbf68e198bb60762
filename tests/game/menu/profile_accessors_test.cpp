/*
 * These tests pin how the profile, rating and consent accessors treat the preference store: the
 * default on first read, the words they accept, and whether a write reaches the file at once. Each
 * fixture test starts with its own temporary preferences and compares the accessor's answer, the
 * store in memory and the file as stored. Nickname, flag, character and last win are saved on
 * write, while the vote and the consent choice wait for a later save. The GenerateNick tests need
 * no store, only the shared random generator.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/consent/gdpr_manager.h"
#include "game/menu/flag_canvas.h"
#include "game/menu/rate_manager.h"
#include "game/menu/select_char_canvas.h"
#include "game/menu/settings_canvas.h"
#include "platform/core/random.h"
#include "tests/game/game_test_support.h"

namespace echo::game {
namespace {

using test::TempPreferences;

// "Player" followed by five digits, the first not 0.
bool IsGeneratedNick(const std::string& nick) {
    // The length is tested first, so reading nick[6] is within the text: six letters and five
    // digits make 11.
    if (nick.size() != 11 || nick.rfind("Player", 0) != 0 || nick[6] == '0') return false;
    for (size_t k = 6; k < nick.size(); ++k)
        if (nick[k] < '0' || nick[k] > '9') return false;
    return true;
}

class ProfileAccessors : public ::testing::Test {
protected:
    TempPreferences prefs;
};

// The accessors with a fixed default create their key on the first read and save it at once.
TEST_F(ProfileAccessors, FixedDefaultsAreStoredAndSavedOnFirstRead) {
    // Reader and writer are overloads with one name, and the pointer types of the two fields pick
    // the right one. That is why each accessor appears twice in a row.
    struct Case {
        const char* key;
        std::string (*read)();
        void (*write)(std::string_view);
        const char* defaultValue;
    } cases[] = {
        {"SelectedFlag", &FlagCanvas::selectedFlag, &FlagCanvas::selectedFlag, "goFlag"},
        {"SelectChar", &SelectCharCanvas::selectChar, &SelectCharCanvas::selectChar, "male"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The key must be absent before the read, or the value found afterwards would not prove
        // that reading created it.
        EXPECT_FALSE(prefs.Store().HasKey(c.key));
        EXPECT_EQ(c.read(), c.defaultValue);
        EXPECT_EQ(prefs.ReadFileAsStored()->GetString(c.key), c.defaultValue);

        c.write("tr");
        EXPECT_EQ(prefs.ReadFileAsStored()->GetString(c.key), "tr");
        EXPECT_EQ(c.read(), "tr");

        // An empty text counts as absent: the default comes back and is stored again.
        prefs.Store().SetString(c.key, "");
        EXPECT_EQ(c.read(), c.defaultValue);
        EXPECT_EQ(prefs.ReadFileAsStored()->GetString(c.key), c.defaultValue);
    }
}

TEST_F(ProfileAccessors, UnexpectedWordsComeBackUnchanged) {
    SelectCharCanvas::selectChar("robot");
    EXPECT_EQ(SelectCharCanvas::selectChar(), "robot");
}

TEST_F(ProfileAccessors, GeneratedNickIsStoredSavedAndKept) {
    std::string nick = SettingsCanvas::playerNick();
    EXPECT_TRUE(IsGeneratedNick(nick)) << nick;
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("PlayerNick"), nick);
    EXPECT_EQ(SettingsCanvas::playerNick(), nick);
    // The nickname is random, so getting the same one after a restart shows that it came from the
    // file and was not drawn again.
    prefs.Restart();
    EXPECT_EQ(SettingsCanvas::playerNick(), nick);
}

TEST_F(ProfileAccessors, EmptyNickIsStoredThenRegenerated) {
    SettingsCanvas::playerNick("Ayse");
    EXPECT_EQ(SettingsCanvas::playerNick(), "Ayse");
    SettingsCanvas::playerNick("");
    EXPECT_TRUE(prefs.ReadFileAsStored()->HasKey("PlayerNick"));
    // The fallback "x" tells a stored empty text from a missing key, which would return "x". The
    // next read treats the empty text as no nickname, then generates and saves a new one.
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("PlayerNick", "x"), "");
    std::string fresh = SettingsCanvas::playerNick();
    EXPECT_TRUE(IsGeneratedNick(fresh)) << fresh;
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("PlayerNick"), fresh);
}

TEST(GenerateNick, StaysInsideItsRange) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string nick = SettingsCanvas::GenerateNick();
        ASSERT_EQ(nick.rfind("Player", 0), 0u);
        int number = std::stoi(nick.substr(6));
        ASSERT_GE(number, 10000);
        // The upper bound is exclusive, so 99998 is the largest number allowed. Together with the
        // lower bound this always gives five digits and a first digit other than 0.
        ASSERT_LT(number, 99999);
        seen.insert(nick);
    }
    EXPECT_GT(seen.size(), 1000u);  // not a constant
}

TEST(GenerateNick, ASeededRunDrawsTheSameNick) {
    SeedSharedRandom(11);
    const std::string first = SettingsCanvas::GenerateNick();
    SeedSharedRandom(11);
    EXPECT_EQ(SettingsCanvas::GenerateNick(), first);
    SeedSharedRandom(12);
    const std::string other = SettingsCanvas::GenerateNick();
    // Reseeding with 11 after a draw from seed 12 must give the first nickname again, so a draw
    // depends on the seed and not on earlier draws.
    SeedSharedRandom(11);
    EXPECT_EQ(SettingsCanvas::GenerateNick(), first) << "and another seed, " << other << ", does not change it";
}

TEST_F(ProfileAccessors, PrefVotedIsTrueOnlyForExactTextAndNotSaved) {
    EXPECT_FALSE(RateManager::Pref_Voted());
    EXPECT_FALSE(prefs.Store().HasKey("Pref_Voted"));  // reading creates nothing
    // Only the exact text "True" counts as voted. The last word, "False", stays in the store and
    // is saved after the loop, which gives the file a known value.
    for (const char* text : {"true", "TRUE", "", "1", "False"}) {
        prefs.Store().SetString("Pref_Voted", text);
        EXPECT_FALSE(RateManager::Pref_Voted()) << text;
    }
    (void)prefs.Store().Save();
    RateManager::Pref_Voted(true);
    EXPECT_TRUE(RateManager::Pref_Voted());
    EXPECT_EQ(prefs.Store().GetString("Pref_Voted"), "True");
    // The setter changes the store but not the file: memory now holds "True" while the file still
    // has the "False" saved before.
    EXPECT_TRUE(prefs.Store().HasUnsavedChanges());
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("Pref_Voted"), "False");
    RateManager::Pref_Voted(false);
    EXPECT_EQ(prefs.Store().GetString("Pref_Voted"), "False");
    // The orderly end writes it.
    prefs.Restart();
    EXPECT_EQ(prefs.Store().GetString("Pref_Voted"), "False");
}

TEST_F(ProfileAccessors, LastShowWinDefaultsToZeroAndSaves) {
    EXPECT_EQ(RateManager::LastShowWin(), 0);
    EXPECT_FALSE(prefs.Store().HasKey("LastShowWin"));
    RateManager::LastShowWin(5);
    EXPECT_EQ(RateManager::LastShowWin(), 5);
    // Unlike the vote, this setter leaves nothing unsaved, and the 5 is already in the file.
    EXPECT_FALSE(prefs.Store().HasUnsavedChanges());
    EXPECT_EQ(prefs.ReadFileAsStored()->GetInt("LastShowWin"), 5);
}

TEST_F(ProfileAccessors, ConsentStatusMapsStoredNames) {
    EXPECT_EQ(GDPRManager::ConsentStatus(), ConsentChoice::Unset);
    struct Case {
        const char* stored;
        // Only the exact names "Accept" and "Deny" are recognised. Other case, an empty text, a
        // number or the word "Unset" all read as Unset.
        ConsentChoice read;
    } cases[] = {{"Accept", ConsentChoice::Accept}, {"Deny", ConsentChoice::Deny}, {"accept", ConsentChoice::Unset},
                 {"", ConsentChoice::Unset},        {"1", ConsentChoice::Unset},   {"Unset", ConsentChoice::Unset}};
    for (const Case& c : cases) {
        prefs.Store().SetString("gdpr_consent_status", c.stored);
        EXPECT_EQ(GDPRManager::ConsentStatus(), c.read) << c.stored;
    }
    (void)prefs.Store().Save();
    GDPRManager::ConsentStatus(ConsentChoice::Accept);
    EXPECT_EQ(prefs.Store().GetString("gdpr_consent_status"), "Accept");
    // The save just before the setter cleared the pending changes, so what is unsaved here comes
    // from the setter.
    EXPECT_TRUE(prefs.Store().HasUnsavedChanges());  // not saved at once
    GDPRManager::ConsentStatus(ConsentChoice::Deny);
    EXPECT_EQ(GDPRManager::ConsentStatus(), ConsentChoice::Deny);
    EXPECT_EQ(prefs.Store().GetString("gdpr_consent_status"), "Deny");
    // The numeric values are pinned too, so reordering the enum's entries fails here.
    EXPECT_EQ(static_cast<int>(ConsentChoice::Unset), 0);
    EXPECT_EQ(static_cast<int>(ConsentChoice::Accept), 1);
    EXPECT_EQ(static_cast<int>(ConsentChoice::Deny), 2);
}

}  // namespace
}  // namespace echo::game
