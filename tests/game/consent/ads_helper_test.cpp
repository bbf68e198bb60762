// The ad helper: one per run and kept across scenes, consent handed to the SDK before it starts,
// one interstitial kept loaded with retries after 2, 4, 8, 16, 32 and then 64 seconds.

#include "game/consent/ads_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/consent/ad_settings.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

// Drives the helper against the house ad SDK on a manual clock, so that load times and retry waits
// of over three minutes pass in simulated frames. A test fetches the helper for a world, hands it
// a consent choice through InitConsent and runs frames until the SDK has started and answered. It
// then reads the results from the SDK's state, the captured log and the helper's retry count. The
// load success rate and latency settings steer the outcome, and changing them partway through a
// test turns failures into fills or back.
class AdsHelperTest : public ConsentWorld {
protected:
    AdsHelperTest() {
        world.RegisterSceneBuilder("Other", [](Scene&) {});
    }
};

TEST_F(AdsHelperTest, OneHelperKeptAcrossScenes) {
    AdsHelper& helper = AdsHelper::i(world);
    EXPECT_EQ(helper.GetObject().Name(), "AdsHelper22");
    EXPECT_EQ(&AdsHelper::i(world), &helper);
    Load("Other");
    EXPECT_EQ(&AdsHelper::i(world), &helper);

    // A second helper (a scene that holds one) removes itself; the first keeps its subscriptions.
    Object* extra = world.CreateObject("SceneHelper");
    // The duplicate takes its whole object with it, not just the component, and the lookup is made
    // only after a frame has given it the chance to go.
    extra->AddComponent<AdsHelper>();
    world.Frame();
    EXPECT_EQ(world.FindObject("SceneHelper"), nullptr);
    helper.InitConsent(ConsentChoice::Accept);
    RunSeconds(1.0);
    EXPECT_TRUE(AdsHelper::sdkInited);
    // Exactly one line is the point: two would mean the removed helper was still listening, none
    // that its removal had cut off the first helper's subscriptions.
    EXPECT_EQ(log.Count("Interstitial loaded (AdsHelper)"), 1);
    EXPECT_TRUE(Sdk().IsInterstitialReady(kInterstitialAdUnitIdSetting.Get()));
}

TEST_F(AdsHelperTest, ConsentReachesTheSdkBeforeItStartsAndOnlyOnce) {
    struct Case {
        ConsentChoice consent;
        const char* expect;
    };
    const Case cases[] = {{ConsentChoice::Unset, "User consent: not asked"},
                          {ConsentChoice::Deny, "User consent: denied"},
                          {ConsentChoice::Accept, "User consent: granted"}};
    for (const Case& c : cases) {
        // The SDK takes consent once per start, so each case needs a world, and with it an SDK, of
        // its own. Four frames of 0.05 s give it 0.2 s to start.
        ManualClock ownClock{0.05};
        World own{&ownClock};
        AdsHelper& helper = AdsHelper::i(own);
        helper.InitConsent(c.consent);
        for (int k = 0; k < 4; ++k) own.Frame();
        HouseAdSdk& sdk = static_cast<HouseAdSdk&>(AdSdk::Of(own));
        ASSERT_TRUE(sdk.IsInitialized());
        EXPECT_NE(sdk.DebuggerText().find(c.expect), std::string::npos) << sdk.DebuggerText();
        EXPECT_NE(sdk.DebuggerText().find("SDK key: set, valid"), std::string::npos);

        log.Clear();
        // The second choice always differs from the first (Accept turns to Deny, Unset and Deny
        // turn to Accept), so a change that got through would show in the debugger text.
        helper.InitConsent(c.consent == ConsentChoice::Accept ? ConsentChoice::Deny : ConsentChoice::Accept);
        EXPECT_TRUE(log.Lines().empty());  // a later change waits for the next start
        EXPECT_NE(sdk.DebuggerText().find(c.expect), std::string::npos);
    }
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find(kSdkKeySetting.Get()), std::string::npos);
}

TEST_F(AdsHelperTest, FailedLoadsRetryWithCappedDoublingAndASuccessResets) {
    SettingsStore::Current().Set("ads_load_success_rate", "0");
    // With no latency and every load failing, the time between two failures is the retry delay
    // plus at most some frame rounding.
    SettingsStore::Current().Set("ads_load_latency", "0");
    std::vector<double> failedAt;
    HouseAdSdk& sdk = Sdk();
    AdSdkSubscription watch(sdk, sdk.OnInterstitialLoadFailed,
                            [&](const std::string&, const AdErrorInfo&) { failedAt.push_back(world.GameTime()); });
    AdsHelper& helper = AdsHelper::i(world);
    helper.InitConsent(ConsentChoice::Accept);
    // The seven delays add up to 190 s, and the last second leaves room for the SDK's start and
    // for waits that end a little late on a frame.
    RunSeconds(2.0 + 4 + 8 + 16 + 32 + 64 + 64 + 1.0);
    const std::vector<double> delays{2, 4, 8, 16, 32, 64, 64};
    // Seven gaps need eight failures, the first being the load made at the start. Asserting the
    // size here also keeps the indexing below in range.
    ASSERT_EQ(failedAt.size(), delays.size() + 1);
    for (size_t k = 0; k < delays.size(); ++k) {
        const double gap = failedAt[k + 1] - failedAt[k];
        EXPECT_GE(gap, delays[k] - 1e-6) << "retry " << k + 1;
        // Waits end on frame boundaries, so a retry may come late by up to two 0.05 s frames plus
        // a little slack: a 2 s delay passes between 2 and 2.11 s.
        EXPECT_LE(gap, delays[k] + 0.11) << "retry " << k + 1;
    }
    // The count is of failures, not of waits completed: the eighth failure has been counted and
    // its 64 s wait is still running.
    EXPECT_EQ(helper.interstitialRetryAttempt, 8);
    EXPECT_TRUE(log.HasSubstring("Interstitial failed to load with error code: 204: No fill (AdsHelper)"));

    // The next retry fills: the count starts again, and a later failure waits 2 s.
    SettingsStore::Current().Set("ads_load_success_rate", "1");
    // Long enough for whatever remains of the pending 64 s wait, after which the load succeeds and
    // the count drops to 0.
    RunSeconds(64.1);
    EXPECT_EQ(helper.interstitialRetryAttempt, 0);
    SettingsStore::Current().Set("ads_load_success_rate", "0");
    failedAt.clear();
    helper.LoadInterstitial();
    // Failures are expected at about 0 and 2 s. The next would follow 4 s after that, so this
    // window holds exactly two.
    RunSeconds(2.2);
    ASSERT_EQ(failedAt.size(), 2u);
    EXPECT_NEAR(failedAt[1] - failedAt[0], 2.0, 0.11);
}

TEST_F(AdsHelperTest, ClosedOrUnshowableAdsLoadAgainAtOnce) {
    AdsHelper& helper = AdsHelper::i(world);
    helper.InitConsent(ConsentChoice::Accept);
    RunSeconds(1.0);
    const std::string unit = kInterstitialAdUnitIdSetting.Get();
    Sdk().ShowInterstitial(unit);
    // The SDK accepts a close only after its delay, and the extra 0.1 s is two frames of margin.
    RunSeconds(HouseAdSdk::kCloseDelaySeconds + 0.1);
    ASSERT_TRUE(Sdk().CloseInterstitial());
    EXPECT_TRUE(log.Has("Interstitial dismissed"));
    // The test requests no load itself. An ad ready 0.6 s after the close, with a latency of 0.5
    // s, must come from a load the helper began on dismissal.
    RunSeconds(0.6);
    EXPECT_TRUE(Sdk().IsInterstitialReady(unit));

    Sdk().ShowInterstitial(unit);
    Sdk().ShowInterstitial(unit);  // already on screen: a display failure
    EXPECT_TRUE(log.HasSubstring("Interstitial failed to display with error code: -23"));
}

}  // namespace
}  // namespace echo::game::test
