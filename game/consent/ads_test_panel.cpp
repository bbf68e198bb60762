/*
 * Runs its own interstitial cycle for manual testing and writes the load and show states to a
 * label. Start wires the buttons, subscribes to initialisation and starts the SDK; set-up then
 * attaches the ad handlers and loads, and a failed load, a failed display or a dismissal leads
 * back to a load. The retry count and subscriptions belong to the panel, separate from the ad
 * helper's.
 */
#include "game/consent/ads_test_panel.h"

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/text_label.h"

namespace echo::game {

ECHO_REFLECT(AdsTestPanel, ECHO_FIELD(showInterstitialButton), ECHO_FIELD(showRewardedButton),
             ECHO_FIELD(showRewardedInterstitialButton), ECHO_FIELD(showBannerButton), ECHO_FIELD(showMRecButton),
             ECHO_FIELD(mediationDebuggerButton), ECHO_FIELD(interstitialStatusText), ECHO_FIELD(rewardedStatusText),
             ECHO_FIELD(rewardedInterstitialStatusText), ECHO_FIELD(isBannerShowing),
             ECHO_FIELD(interstitialRetryAttempt), ECHO_METHOD(ShowInterstitial), ECHO_METHOD(LoadInterstitial),
             ECHO_METHOD(ShowMediationDebugger), ECHO_METHOD(On_BackToMenu))

bool AdsTestPanel::sdkInited = false;

AdSdk& AdsTestPanel::Sdk() const {
    return AdSdk::Of(GetWorld());
}

void AdsTestPanel::SetStatus(std::string text) {
    // Without an assigned label the text is dropped and the ad cycle carries on.
    if (TextLabel* label = interstitialStatusText.Get()) label->text = std::move(text);
}

void AdsTestPanel::OnStart() {
    if (Button* show = showInterstitialButton.Get()) show->onClick.AddListener([this] { ShowInterstitial(); });
    if (Button* debugger = mediationDebuggerButton.Get()) {
        debugger->onClick.AddListener([this] { ShowMediationDebugger(); });
    }
    AdSdk& sdk = Sdk();
    // Subscribed before InitializeSdk, so an event raised during that call is not missed.
    initialized_ = AdSdkSubscription(sdk, sdk.OnSdkInitialized, [this](const SdkConfiguration&) { InitAds(); });
    sdk.SetSdkKey(SdkKey.Get());
    sdk.SetVerboseLogging(true);
    sdk.InitializeSdk();
    // If the SDK was initialised earlier, for instance by the ad helper, the event may not come
    // again, so set-up is started directly.
    if (sdk.IsInitialized()) InitAds();
}

void AdsTestPanel::InitAds() {
    // Existing subscriptions mark set-up as done: when both the event and the direct call in
    // OnStart arrive, the second does nothing.
    if (!interstitial_.empty()) return;
    AdSdk& sdk = Sdk();
    interstitial_.emplace_back(sdk, sdk.OnInterstitialLoaded,
                               [this](const std::string&, const AdInfo&) { OnInterstitialLoaded(); });
    interstitial_.emplace_back(sdk, sdk.OnInterstitialLoadFailed,
                               [this](const std::string&, const AdErrorInfo& e) { OnInterstitialLoadFailed(e); });
    // The display error goes to the log alone; on screen the reload replaces "Showing" with
    // "Loading...".
    interstitial_.emplace_back(sdk, sdk.OnInterstitialDisplayFailed,
                               [this](const std::string&, const AdErrorInfo& e, const AdInfo&) {
                                   LogInfo("Interstitial failed to display with error code: " + e.Text());
                                   LoadInterstitial();
                               });
    interstitial_.emplace_back(sdk, sdk.OnInterstitialHidden, [this](const std::string&, const AdInfo&) {
        LogInfo("Interstitial dismissed");
        LoadInterstitial();
    });
    // Comes after all four handlers are attached, so the outcome of this first load is seen.
    LoadInterstitial();
    sdkInited = true;
}

void AdsTestPanel::LoadInterstitial() {
    SetStatus("Loading...");
    Sdk().LoadInterstitial(InterstitialAdUnitId.Get());
}

void AdsTestPanel::ShowInterstitial() {
    AdSdk& sdk = Sdk();
    // The SDK is asked at the moment of the tap; the label only records the last event and does
    // not decide.
    if (sdk.IsInterstitialReady(InterstitialAdUnitId.Get())) {
        SetStatus("Showing");
        sdk.ShowInterstitial(InterstitialAdUnitId.Get());
    } else {
        // No load is started here; that is left to set-up and the event handlers.
        SetStatus("Ad not ready");
    }
}

void AdsTestPanel::ShowMediationDebugger() {
    Sdk().ShowMediationDebugger();
}

void AdsTestPanel::On_BackToMenu() {
    GetWorld().RequestLoadScene("Menu");
}

void AdsTestPanel::OnInterstitialLoaded() {
    SetStatus("Loaded");
    LogInfo("Interstitial loaded");
    interstitialRetryAttempt = 0;
}

void AdsTestPanel::OnInterstitialLoadFailed(const AdErrorInfo& error) {
    ++interstitialRetryAttempt;
    const double delay = InterstitialRetryDelay(interstitialRetryAttempt);
    // The delay is a whole number of seconds, so the cast loses nothing: the third failure in a
    // row reads "Retrying in 8s...".
    SetStatus("Load failed: " + error.Text() + "\nRetrying in " + std::to_string(static_cast<int>(delay)) + "s...");
    LogInfo("Interstitial failed to load with error code: " + error.Text());
    // The text must match the LoadInterstitial entry in the reflection list, because the method is
    // called by name.
    CallLater("LoadInterstitial", delay);
}

}  // namespace echo::game
