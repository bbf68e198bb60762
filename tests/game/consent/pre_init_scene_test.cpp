// The first scene: the privacy panel on a first start (OK follows the switch), straight to the
// menu after one frame of loading text once "True" is stored, and the policy page in the browser.

#include "game/consent/pre_init_scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/browser/system_browser.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

constexpr std::string_view kPanel = "PrivacyCanvas/PrivacyPanel";

class PreInitTest : public ConsentWorld {
protected:
    Object* Panel() { return At(kPanel); }
    Toggle* AcceptToggle() { return At("PrivacyCanvas/PrivacyPanel/AcceptToggle")->GetComponent<Toggle>(); }
    Button* Ok() { return At("PrivacyCanvas/PrivacyPanel/OkButton")->GetComponent<Button>(); }
    // Stands in for the menu and notes what the first scene showed when the menu was built.
    void WatchMenu() {
        // The builder runs while the first scene is still loaded, which is why its panel and
        // loading text can be looked up here. Once the switch is over they are gone.
        world.RegisterSceneBuilder("Menu", [this](Scene&) {
            const Object* loading = At("PrivacyCanvas/LoadingText");
            loadingShownAtMenu = loading && loading->ActiveSelf();
            panelShownAtMenu = Panel() && Panel()->ActiveSelf();
            menuFrame = world.FrameCount();
        });
    }
    // Empty until the menu is built, so comparing it with true or false also fails when the menu
    // never opened.
    std::optional<bool> loadingShownAtMenu;
    std::optional<bool> panelShownAtMenu;
    std::uint64_t menuFrame = 0;
};

TEST_F(PreInitTest, FirstStartShowsThePanelAndOkFollowsTheSwitch) {
    WatchMenu();
    Load("PreInit");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->ActiveInHierarchy());
    EXPECT_FALSE(At("PrivacyCanvas/LoadingText")->ActiveSelf());
    EXPECT_FALSE(Ok()->interactable);
    // Ends with the switch on, so that the OK click below stores "True".
    for (bool expected : {true, false, true}) {
        AcceptToggle()->Click();
        EXPECT_EQ(Ok()->interactable, expected);
    }
    Ok()->Click();
    EXPECT_EQ(prefs.Store().GetString("privacy2"), "True");
    EXPECT_FALSE(prefs.ReadFileAsStored()->HasKey("privacy2"));  // written without a save
    world.Frame();
    EXPECT_EQ(ActiveName(), "Menu");
}

TEST_F(PreInitTest, OkBeforeTheSwitchPointsAtTheSwitch) {
    WatchMenu();
    Load("PreInit");
    TextLabel* label = Ok()->GetObject().GetComponent<TextLabel>();
    Image* switchPicture = AcceptToggle()->GetObject().GetComponent<Image>();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(switchPicture, nullptr);
    const std::string own = label->text;
    const Color colour = switchPicture->color;
    Ok()->Click();
    // Answered, not ignored: the button says what is missing, the switch lights up, nothing loads.
    EXPECT_EQ(label->text, "Turn the switch on first");
    EXPECT_NE(switchPicture->color, colour);
    world.Frame();
    EXPECT_EQ(ActiveName(), "PreInit");
    EXPECT_FALSE(prefs.Store().HasKey("privacy2"));
    // Turning the switch on puts both back; the press then runs.
    AcceptToggle()->Click();
    EXPECT_EQ(label->text, own);
    EXPECT_EQ(switchPicture->color, colour);
    // Unanswered for long, the refusal goes by itself.
    AcceptToggle()->Click();
    Ok()->Click();
    for (int k = 0; k < 200; ++k) world.Frame();
    EXPECT_EQ(label->text, own);
}

TEST_F(PreInitTest, SecondStartShowsLoadingTextForOneFrameThenTheMenu) {
    prefs.Store().SetString("privacy2", "True");
    WatchMenu();
    // Loaded directly because Load would run the first frame itself, before its number could be
    // noted.
    ASSERT_TRUE(world.LoadScene("PreInit").ok());
    const std::uint64_t first = world.FrameCount() + 1;
    world.Frame();
    EXPECT_EQ(ActiveName(), "Menu");
    EXPECT_EQ(menuFrame, first);
    EXPECT_EQ(loadingShownAtMenu, true);
    EXPECT_EQ(panelShownAtMenu, false);
}

TEST_F(PreInitTest, AnythingButTrueAsksAgain) {
    // The comparison is exact: other case, a trailing space or an empty text all count as not
    // accepted.
    for (const char* stored : {"False", "true", "", "1", "True "}) {
        prefs.Store().SetString("privacy2", stored);
        Load("PreInit");
        // With "True" stored the menu opens in the first frame, so these extra frames would expose
        // a late switch.
        Frames(3);
        EXPECT_EQ(ActiveName(), "PreInit") << '"' << stored << '"';
        EXPECT_TRUE(Panel()->ActiveInHierarchy()) << '"' << stored << '"';
    }
}

TEST_F(PreInitTest, OkThatStartsInteractableStoresFalseAndStillOpensTheMenu) {
    WatchMenu();
    ASSERT_TRUE(world.LoadScene("PreInit").ok());
    // Set between the load and the first frame, so the scene's start routine already finds OK
    // enabled; the check after the frame shows that it leaves it so.
    Ok()->interactable = true;  // a scene whose OK does not wait for the switch
    world.Frame();
    EXPECT_TRUE(Ok()->interactable);
    Ok()->Click();
    // OK stores the switch's state rather than a fixed "True". The switch was never turned on, so
    // "False" is written and the next start will ask again.
    EXPECT_EQ(prefs.Store().GetString("privacy2"), "False");
    world.Frame();
    EXPECT_EQ(ActiveName(), "Menu");
}

TEST_F(PreInitTest, PolicyButtonOpensTheSettingsAddressInTheBrowser) {
    std::vector<std::vector<std::string>> started;
    // The replacement records the command instead of starting a browser, and returns true to
    // report success.
    const BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    SettingsStore::Current().Set("privacy_url", "https://privacy.example.net/echorun");
    Load("PreInit");
    At("PrivacyCanvas/PrivacyPanel/PolicyButton")->GetComponent<Button>()->Click();
    // Restored before any assertion, because the launcher refers to a local vector and a failed
    // ASSERT would leave the test early with it still installed.
    SetBrowserLauncher(previous);
    EXPECT_TRUE(log.Has("On_PrivacyPolicy"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://privacy.example.net/echorun"}));
}

TEST_F(PreInitTest, AnalyticsGoOffBeforeTheFirstSceneAndSayItOnce) {
    EXPECT_TRUE(EngineAnalyticsEnabled());
    PreInitScene::InitStepOne();
    EXPECT_FALSE(EngineAnalyticsEnabled());
    Load("PreInit");  // the start routine switches them off again
    // Analytics are switched off twice here, by the direct call and by the scene's start, yet only
    // the call that changes the state writes a line.
    EXPECT_EQ(log.Count("Engine analytics off"), 1);
}

}  // namespace
}  // namespace echo::game::test
