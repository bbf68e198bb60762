#pragma once
// The one ad helper of the run, kept across scene loads: it initialises the ad SDK with the
// player's consent and keeps one interstitial loaded, retrying failed loads after 2, 4, 8, 16, 32
// and then 64 seconds.

#include <cstdint>
#include <string>
#include <vector>

#include "game/consent/consent_choice.h"
#include "platform/ads/ad_sdk.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class AdsHelper : public Component {
    ECHO_COMPONENT(AdsHelper)

public:
    /// The single helper of world's run: when none lives, a new object "AdsHelper22" gets one
    /// (its creation step runs at once).
    static AdsHelper& i(World& world);
    /// Set once the SDK reported initialisation.
    static bool sdkInited;

    /// Consecutive failed interstitial loads; 0 after a success.
    int32_t interstitialRetryAttempt = 0;
    /// Kept for banners, which this game does not show.
    bool isBannerShowing = false;

    /// Initialises the SDK with consent (Unset makes no consent call); nothing once initialised.
    void InitConsent(ConsentChoice consent);
    /// Asks the SDK for the interstitial (called by name after a retry delay).
    void LoadInterstitial();
    /// Banners are not used: these do nothing.
    void InitializeBannerAds() {}
    void ToggleBannerVisibility() {}

    /// A second helper removes itself; the first records itself and survives scene loads.
    void OnCreate() override;

private:
    static Ref<AdsHelper>& Instance();
    AdSdk& Sdk() const;
    void OnSdkInitializedEvent(const SdkConfiguration& configuration);
    void InitializeInterstitialAds();
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo& ad);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const AdErrorInfo& error);
    void OnInterstitialFailedToDisplayEvent(const std::string& adUnitId, const AdErrorInfo& error, const AdInfo& ad);
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const AdInfo& ad);

    AdSdkSubscription initialized_;
    std::vector<AdSdkSubscription> interstitial_;
};

}  // namespace echo::game
