// The rating prompt's rule: due at finish counts 5, 10, 15 ... once each, never after a rating;
// the menu start catches a due count, and every outcome is logged as the game words it.

#include "game/menu/rate_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/button.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

class RateTest : public ConsentWorld {
protected:
    RateTest() {
        world.RegisterSceneBuilder(
            "Level1", [this](Scene& scene) { rate = scene.CreateObject("RateManager")->AddComponent<RateManager>(); });
        SettingsStore::Current().Set("region", "US");
    }
    /// One more finish as the level counts it, then the check.
    void Finish() {
        prefs.Store().SetInt("gamewin", prefs.Store().GetInt("gamewin", 0) + 1);
        rate->RateCheck();
    }
    bool PromptOpen() { return OpenRatingDialog(world) != nullptr; }
    void Answer(const char* button) {
        Object* found = OpenRatingDialog(world)->GetObject().FindByPath(std::string("Backdrop/Card/") + button);
        found->GetComponent<Button>()->Click();
        world.Frame();
    }
    RateManager* rate = nullptr;
};

TEST_F(RateTest, DueAtEveryFifthFinishOnceEach) {
    Load("Level1");
    for (int k = 1; k <= 4; ++k) {
        Finish();
        EXPECT_FALSE(PromptOpen()) << k;
    }
    Finish();
    EXPECT_TRUE(PromptOpen());
    EXPECT_EQ(prefs.ReadFileAsStored()->GetInt("LastShowWin"), 5);  // saved at once
    Answer("NeverButton");
    EXPECT_TRUE(log.Has("Never button was press from in game popup"));

    // Back in the menu right after: count 5 was shown already.
    Load("Menu");
    EXPECT_FALSE(PromptOpen());
    Load("Level1");
    for (int k = 6; k <= 9; ++k) Finish();
    EXPECT_FALSE(PromptOpen());
    Finish();
    EXPECT_TRUE(PromptOpen());  // "never" only waits for the next multiple of five
    EXPECT_EQ(RateManager::LastShowWin(), 10);
}

TEST_F(RateTest, RatingEndsThePromptForGood) {
    Load("Level1");
    for (int k = 1; k <= 5; ++k) Finish();
    Answer("RateButton");
    EXPECT_TRUE(log.Has("Send/Yes button was press from in game popup"));
    EXPECT_EQ(prefs.Store().GetString("Pref_Voted"), "True");
    for (int k = 6; k <= 20; ++k) Finish();
    EXPECT_FALSE(PromptOpen());
    Load("Menu");
    EXPECT_FALSE(PromptOpen());
}

TEST_F(RateTest, MenuStartCatchesADueCount) {
    struct Case {
        int gamewin;
        int lastShown;
        const char* voted;
        bool prompt;
    };
    const Case cases[] = {
        {0, 0, nullptr, false},  // fresh store
        {5, 0, nullptr, true},  {5, 5, nullptr, false}, {7, 5, nullptr, false},
        {10, 5, "False", true}, {10, 5, "yes", true},   {10, 5, "True", false},
    };
    for (const Case& c : cases) {
        prefs.Store().DeleteAll();
        prefs.Store().SetInt("gamewin", c.gamewin);
        prefs.Store().SetInt("LastShowWin", c.lastShown);
        if (c.voted) prefs.Store().SetString("Pref_Voted", c.voted);
        Load("Menu");
        EXPECT_EQ(PromptOpen(), c.prompt) << c.gamewin << " " << c.lastShown << " " << (c.voted ? c.voted : "-");
    }
}

TEST_F(RateTest, EveryOutcomeIsLoggedAndOnlyRatedIsStored) {
    struct Case {
        const char* native;  // the "rating_native_prompt" setting; nullptr: the dialog's button
        const char* button;
        const char* line;
    };
    const Case cases[] = {
        {nullptr, "LaterButton", "Later button was press from in game popup"},
        {nullptr, "NeverButton", "Never button was press from in game popup"},
        {"displayed", nullptr, "Native popup displayed"},
        {"failed", nullptr, "Native popup failed to display. Reason no system rating prompt on this device"},
    };
    Load("Level1");
    int wins = 0;
    for (const Case& c : cases) {
        SettingsStore::Current().Set("rating_native_prompt", c.native ? c.native : "");
        for (int k = 0; k < 5; ++k, ++wins) Finish();
        if (c.button) Answer(c.button);
        EXPECT_TRUE(log.Has(c.line)) << c.line;
        EXPECT_FALSE(prefs.Store().HasKey("Pref_Voted")) << c.line;
    }
    EXPECT_EQ(wins, 20);
}

}  // namespace
}  // namespace echo::game::test
