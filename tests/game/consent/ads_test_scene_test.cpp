// The hidden ad test screen: ten taps on the counter open it; its status follows the SDK; the
// debugger lists the SDK's state; a button leads back to the menu.

#include <gtest/gtest.h>

#include <string>

#include "game/consent/ads_test_panel.h"
#include "game/consent/click_counter.h"
#include "platform/ui/button.h"
#include "platform/ui/text_label.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

// Works the ad test screen as a player would, by clicking its buttons, and compares the status
// label with what the SDK is doing. Time is advanced in steps chosen around the 0.5 s load
// latency, so each status is read while it is current. The tap counter is tested apart from the
// screen, on a label placed in an empty menu.
class AdsTestSceneTest : public ConsentWorld {
protected:
    std::string Status() { return At("AdsTestCanvas/Card/InterstitialStatus")->GetComponent<TextLabel>()->text; }
    // Runs a frame after the click because a scene change asked for by a button takes effect only
    // in the next frame.
    void Press(const char* path) {
        At(path)->GetComponent<Button>()->Click();
        world.Frame();
    }
};

TEST_F(AdsTestSceneTest, TheTenthTapOpensTheTestScreenAndLaterTapsFireAgain) {
    world.RegisterSceneBuilder("Menu", [](Scene&) {});
    Load("Menu");
    Object* label = world.CreateObject("VersionLabel");
    ClickCounter* counter = label->AddComponent<ClickCounter>();
    int fired = 0;
    counter->On_CounterTarget.AddListener([&] {
        ++fired;
        counter->LoadSampleAdsScene();
    });
    for (int k = 1; k <= 9; ++k) counter->On_ClickCounterClick();
    world.Frame();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(ActiveName(), "Menu");
    counter->On_ClickCounterClick();
    // No frame runs between the tenth and eleventh taps, so the requested scene has not replaced
    // the menu yet and the counter still responds. Reaching the target does not reset it: the
    // event fires on the eleventh tap too.
    counter->On_ClickCounterClick();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(counter->count, 11);
    world.Frame();
    EXPECT_EQ(ActiveName(), "AdsTestScene");
}

TEST_F(AdsTestSceneTest, StatusFollowsTheSdk) {
    Load("AdsTestScene");
    // Stops well short of the 0.5 s latency, so the press below meets an ad that is still loading.
    // That press changes the status but does not cancel the load, which completes 0.6 s later.
    RunSeconds(0.2);
    EXPECT_EQ(Status(), "Loading...");
    Press("AdsTestCanvas/Card/ShowInterstitialButton");
    EXPECT_EQ(Status(), "Ad not ready");
    RunSeconds(0.6);
    EXPECT_EQ(Status(), "Loaded");
    EXPECT_TRUE(log.Has("Interstitial loaded"));
    EXPECT_TRUE(log.HasSubstring("HouseAds: "));  // verbose logging is on here

    Press("AdsTestCanvas/Card/ShowInterstitialButton");
    EXPECT_EQ(Status(), "Showing");
    EXPECT_TRUE(Sdk().InterstitialShowing());
    // Set while the ad is on screen, so it affects only the replacement load that begins when the
    // ad closes.
    SettingsStore::Current().Set("ads_load_success_rate", "0");
    RunSeconds(HouseAdSdk::kCloseDelaySeconds);
    ASSERT_TRUE(Sdk().CloseInterstitial());
    EXPECT_TRUE(log.Has("Interstitial dismissed"));
    // Read without running a frame: closing the ad starts the next load within the same call.
    EXPECT_EQ(Status(), "Loading...");
    // Passes the 0.5 s latency but ends long before the 2 s retry, so the first failure's message
    // is still showing and the attempt count is 1.
    RunSeconds(0.6);
    EXPECT_EQ(Status(), "Load failed: 204: No fill\nRetrying in 2s...");
    EXPECT_EQ(At("AdsTestCanvas")->GetComponent<AdsTestPanel>()->interstitialRetryAttempt, 1);
    EXPECT_TRUE(AdsTestPanel::sdkInited);
}

TEST_F(AdsTestSceneTest, DebuggerAndTheWayBack) {
    world.RegisterSceneBuilder("Menu", [](Scene&) {});
    Load("AdsTestScene");
    Press("AdsTestCanvas/Card/MediationDebuggerButton");
    EXPECT_TRUE(Sdk().DebuggerShowing());
    Sdk().CloseDebugger();
    Press("AdsTestCanvas/BackButton");
    EXPECT_EQ(ActiveName(), "Menu");
}

}  // namespace
}  // namespace echo::game::test
