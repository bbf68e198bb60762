/*
 * Drives the house ad SDK through a real world on a manual clock, so load latency and the
 * five-second close delay pass in simulated time. SDK callbacks append short strings to a shared
 * list, and the tests compare that list with the exact sequence they expect. The usual path is to
 * initialise, load a unit, run past the latency and then show it. Tests clear the list between
 * phases so that each comparison covers one phase only.
 */
#include "platform/ads/house_ad_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_label.h"

namespace echo {
namespace {

constexpr const char* kUnit = "0123456789abcdef";
// The debugger test expects a key of this length to be listed as valid, while "short key" is
// listed as not valid.
const std::string kKey(86, 'K');

// A world on 0.05 s frames with the house SDK and a record of every callback.
class HouseAdSdkTest : public ::testing::Test {
protected:
    // The settings are process-wide, so values left by another test are cleared before the SDK is
    // fetched. A latency of "1" makes a load take one simulated second.
    HouseAdSdkTest() {
        SettingsStore::Current().Clear();
        SettingsStore::Current().Set("ads_load_latency", "1");
        sdk = static_cast<HouseAdSdk*>(&AdSdk::Of(world));
        subs.emplace_back(*sdk, sdk->OnSdkInitialized, [this](const SdkConfiguration& c) {
            events.push_back(std::string("init consent=") +
                             (c.consentAsked ? (c.consentGiven ? "yes" : "no") : "unset"));
        });
        subs.emplace_back(*sdk, sdk->OnInterstitialLoaded,
                          [this](const std::string&, const AdInfo&) { events.push_back("loaded"); });
        subs.emplace_back(*sdk, sdk->OnInterstitialLoadFailed, [this](const std::string&, const AdErrorInfo& e) {
            events.push_back("load failed " + e.Text());
        });
        subs.emplace_back(*sdk, sdk->OnInterstitialDisplayFailed,
                          [this](const std::string&, const AdErrorInfo& e, const AdInfo&) {
                              events.push_back("display failed " + std::to_string(e.code));
                          });
        subs.emplace_back(*sdk, sdk->OnInterstitialHidden,
                          [this](const std::string&, const AdInfo&) { events.push_back("hidden"); });
    }
    // Clears the shared settings again so the latency and success rate set here do not reach later
    // tests.
    ~HouseAdSdkTest() override { SettingsStore::Current().Clear(); }

    // Steps whole frames until the given time has passed. The 1e-9 margin absorbs rounding in the
    // summed 0.05 s steps: Run(0.2) stops after four frames even if the sum lands a hair below
    // 0.2.
    void Run(double seconds) {
        const double until = world.GameTime() + seconds - 1e-9;
        while (world.GameTime() < until) world.Frame();
    }
    // Initialisation is reported in a later frame, so this runs 0.2 s and then drops the "init"
    // event, leaving the list empty for the calling test.
    void Initialize() {
        sdk->SetSdkKey(kKey);
        sdk->InitializeSdk();
        Run(0.2);
        events.clear();
    }

    LogCapture log;
    ManualClock clock{0.05};
    World world{&clock};
    HouseAdSdk* sdk = nullptr;
    // Members are destroyed in reverse order, so these subscriptions are released while the world
    // is still alive.
    std::vector<AdSdkSubscription> subs;
    std::vector<std::string> events;
};

TEST_F(HouseAdSdkTest, OneSdkPerWorldKeptAcrossSceneLoads) {
    EXPECT_EQ(&AdSdk::Of(world), sdk);
    world.RegisterSceneBuilder("Other", [](Scene&) {});
    ASSERT_TRUE(world.LoadScene("Other").ok());
    // The fixture keeps a raw pointer to the SDK, which stays usable after a scene load only
    // because the same instance is kept.
    EXPECT_EQ(&AdSdk::Of(world), sdk);
}

TEST_F(HouseAdSdkTest, InitialisationReportsOnceInALaterFrame) {
    // Consent is set before initialising so that the callback's configuration carries it: "no"
    // here, where an unasked consent would give "unset".
    sdk->SetHasUserConsent(false);
    sdk->InitializeSdk();
    // The second call comes while the first is still pending and must not add a second event.
    sdk->InitializeSdk();
    EXPECT_FALSE(sdk->IsInitialized());
    Run(0.2);
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_EQ(events, (std::vector<std::string>{"init consent=no"}));
}

TEST_F(HouseAdSdkTest, LoadTakesTheLatencyAndFollowsTheSuccessRate) {
    Initialize();
    sdk->LoadInterstitial(kUnit);
    // 18 frames reach 0.9 s, just short of the one-second latency; the next 0.2 s crosses it.
    Run(0.9);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(sdk->IsInterstitialReady(kUnit));
    Run(0.2);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(sdk->IsInterstitialReady(kUnit));
    EXPECT_FALSE(sdk->IsInterstitialReady("ffffffffffffffff"));

    // Half the loads fill, evenly spread over the run's attempts (the first one above filled).
    SettingsStore::Current().Set("ads_load_success_rate", "0.5");
    // Both settings are changed after the SDK was created and still apply to the next load. With
    // no latency, two frames are enough for each result to arrive.
    SettingsStore::Current().Set("ads_load_latency", "0");
    events.clear();
    for (int k = 0; k < 4; ++k) {
        sdk->LoadInterstitial("aaaaaaaaaaaaaaaa");
        Run(0.1);
    }
    // These are attempts 2 to 5 of the run, so at a rate of 0.5 the even ones fill and the odd
    // ones fail.
    const std::vector<std::string> alternating{"loaded", "load failed 204: No fill", "loaded",
                                               "load failed 204: No fill"};
    EXPECT_EQ(events, alternating);
}

TEST_F(HouseAdSdkTest, LoadBeforeInitialisationFails) {
    sdk->LoadInterstitial(kUnit);
    Run(1.1);
    ASSERT_EQ(events.size(), 1u);
    // Searching backwards from position 0 matches only a prefix, so the code is pinned while the
    // message text stays free.
    EXPECT_EQ(events[0].rfind("load failed -5", 0), 0u) << events[0];
}

TEST_F(HouseAdSdkTest, InterstitialClosesOnlyAfterFiveSecondsAndReportsHidden) {
    Initialize();
    sdk->ShowInterstitial(kUnit);  // nothing loaded yet
    // No frame runs between the call and this check: a display failure is reported inside
    // ShowInterstitial itself.
    EXPECT_EQ(events, (std::vector<std::string>{"display failed -24"}));
    sdk->LoadInterstitial(kUnit);
    Run(1.1);
    events.clear();

    sdk->ShowInterstitial(kUnit);
    EXPECT_TRUE(sdk->InterstitialShowing());
    // Showing uses up the loaded ad, so the unit needs a new load before it can be shown again.
    EXPECT_FALSE(sdk->IsInterstitialReady(kUnit));
    sdk->ShowInterstitial(kUnit);  // one at a time
    EXPECT_EQ(events, (std::vector<std::string>{"display failed -23"}));
    events.clear();
    // 98 frames bring the ad to 4.9 s, where closing is still refused and returns false; another
    // 0.15 s takes it to 5.05 s.
    Run(4.9);
    EXPECT_FALSE(sdk->CloseButtonShown());
    EXPECT_FALSE(sdk->CloseInterstitial());
    Run(0.15);
    EXPECT_TRUE(sdk->CloseButtonShown());

    // The overlay stays over a scene change; its close button ends it.
    world.RegisterSceneBuilder("Other", [](Scene&) {});
    ASSERT_TRUE(world.LoadScene("Other").ok());
    EXPECT_TRUE(sdk->InterstitialShowing());
    Object* close = world.FindObject("CloseButton");
    ASSERT_NE(close, nullptr);
    close->GetComponent<Button>()->Click();
    EXPECT_EQ(events, (std::vector<std::string>{"hidden"}));
    EXPECT_FALSE(sdk->InterstitialShowing());
    // Closing reports hidden at once, but the overlay object leaves the world only by the end of
    // the next frame.
    world.Frame();
    EXPECT_EQ(world.FindObject("HouseInterstitial"), nullptr);
}

TEST_F(HouseAdSdkTest, OverlayIsAFullScreenCanvasOnTop) {
    Initialize();
    sdk->LoadInterstitial(kUnit);
    Run(1.1);
    sdk->ShowInterstitial(kUnit);
    Object* overlay = world.FindObject("HouseInterstitial");
    ASSERT_NE(overlay, nullptr);
    // Checks a lower bound, so the overlay may move higher but not below 1000.
    EXPECT_GE(overlay->GetComponent<Canvas>()->sortOrder, 1000);
    ASSERT_NE(overlay->FindByPath("Backdrop"), nullptr);
}

TEST_F(HouseAdSdkTest, DebuggerListsTheStateButNeverTheKey) {
    // Verbose logging is switched on before the key is set, so the log scan at the end also covers
    // the extra lines.
    sdk->SetVerboseLogging(true);
    sdk->SetSdkKey(kKey);
    sdk->SetHasUserConsent(false);
    sdk->InitializeSdk();
    Run(0.2);
    sdk->LoadInterstitial(kUnit);
    Run(1.1);
    sdk->ShowMediationDebugger();
    EXPECT_TRUE(sdk->DebuggerShowing());
    const std::string text = sdk->DebuggerText();
    for (const char* fact : {"Initialised: yes", "SDK key: set, valid", "User consent: denied", "Verbose logging: on",
                             "Loads: 1 started, 0 failed", "Interstitial 0123456789abcdef: ready"}) {
        EXPECT_NE(text.find(fact), std::string::npos) << fact << "\n" << text;
    }
    // While open it follows the SDK.
    sdk->LoadInterstitial("ffffffffffffffff");
    Run(1.1);
    // Reads the label on screen rather than DebuggerText(), which shows that the open panel
    // refreshes itself after the second load.
    const Object* facts = world.FindObject("Facts");
    ASSERT_NE(facts, nullptr);
    EXPECT_NE(facts->GetComponent<TextLabel>()->text.find("Loads: 2 started"), std::string::npos);
    sdk->SetSdkKey("short key");
    EXPECT_NE(sdk->DebuggerText().find("NOT valid"), std::string::npos);
    // The capture has been running since the fixture was built, so this covers the lines logged
    // while either key was set.
    for (const LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find(kKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("short key"), std::string::npos) << line.text;
    }
    sdk->CloseDebugger();
    EXPECT_FALSE(sdk->DebuggerShowing());
}

}  // namespace
}  // namespace echo
