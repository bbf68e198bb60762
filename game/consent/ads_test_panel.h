#pragma once
// The hidden ad test screen ("AdsTestScene"): initialises the SDK without a consent call, keeps an
// interstitial loaded with its status on screen, shows it on request and opens the SDK's
// mediation debugger.

#include <cstdint>
#include <string>
#include <vector>

#include "game/consent/ad_settings.h"
#include "platform/ads/ad_sdk.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Button;
class TextLabel;
}  // namespace echo

namespace echo::game {

class AdsTestPanel : public Component {
    ECHO_COMPONENT(AdsTestPanel)

public:
    /// The SDK key and the interstitial ad unit, shared with the ad helper and the cadence.
    static inline const Setting<std::string>& SdkKey = kSdkKeySetting;
    static inline const Setting<std::string>& InterstitialAdUnitId = kInterstitialAdUnitIdSetting;
    /// Set once this screen's ads are set up.
    static bool sdkInited;

    Ref<Button> showInterstitialButton;
    Ref<Button> showRewardedButton;
    Ref<Button> showRewardedInterstitialButton;
    Ref<Button> showBannerButton;
    Ref<Button> showMRecButton;
    Ref<Button> mediationDebuggerButton;
    Ref<TextLabel> interstitialStatusText;
    Ref<TextLabel> rewardedStatusText;
    Ref<TextLabel> rewardedInterstitialStatusText;
    bool isBannerShowing = false;
    /// Consecutive failed interstitial loads; 0 after a success.
    int32_t interstitialRetryAttempt = 0;

    /// Shows the interstitial when ready ("Showing"), else "Ad not ready".
    void ShowInterstitial();
    /// Loads an interstitial ("Loading..."); called by name after a retry delay.
    void LoadInterstitial();
    /// Opens the SDK's mediation debugger.
    void ShowMediationDebugger();
    /// Back to the menu.
    void On_BackToMenu();

    void OnStart() override;

private:
    AdSdk& Sdk() const;
    void SetStatus(std::string text);
    void InitAds();
    void OnInterstitialLoaded();
    void OnInterstitialLoadFailed(const AdErrorInfo& error);

    AdSdkSubscription initialized_;
    std::vector<AdSdkSubscription> interstitial_;
};

}  // namespace echo::game
