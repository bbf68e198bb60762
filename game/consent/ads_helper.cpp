/*
 * Drives the ad SDK through its callbacks. The consent call starts initialisation, the initialised
 * event attaches the interstitial handlers and requests the first load, and from then on a failed
 * load, a failed display or a dismissal leads to another load. A static reference, set during
 * creation, is how callers reach the live helper.
 */
#include "game/consent/ads_helper.h"

#include "game/consent/ad_settings.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(AdsHelper, ECHO_FIELD(interstitialRetryAttempt), ECHO_FIELD(isBannerShowing),
             ECHO_METHOD(LoadInterstitial))

bool AdsHelper::sdkInited = false;

Ref<AdsHelper>& AdsHelper::Instance() {
    static Ref<AdsHelper> instance;
    return instance;
}

AdsHelper& AdsHelper::i(World& world) {
    // A live helper that belongs to another world does not count: this world then gets its own,
    // and the static reference moves to it.
    if (AdsHelper* live = Instance().Get(); live && &live->GetWorld() == &world) return *live;
    Object* object = world.CreateObject("AdsHelper22");
    // The helper's creation step runs inside AddComponent and records it as the instance.
    return *object->AddComponent<AdsHelper>();
}

void AdsHelper::OnCreate() {
    AdsHelper* live = Instance().Get();
    // A duplicate takes its whole object with it, other components included. It returns before
    // subscribing, so it never reacts to SDK events.
    if (live && live != this && &live->GetWorld() == &GetWorld()) {
        GetWorld().Destroy(&GetObject());
        return;
    }
    Instance() = Ref<AdsHelper>(this);
    GetWorld().KeepAcrossLoads(GetObject());
    AdSdk& sdk = Sdk();
    initialized_ =
        AdSdkSubscription(sdk, sdk.OnSdkInitialized, [this](const SdkConfiguration& c) { OnSdkInitializedEvent(c); });
}

AdSdk& AdsHelper::Sdk() const {
    return AdSdk::Of(GetWorld());
}

void AdsHelper::InitConsent(ConsentChoice consent) {
    AdSdk& sdk = Sdk();
    if (sdk.IsInitialized()) return;
    LogInfo("AdsHelper InitConsent: " + std::string(ConsentChoiceName(consent)));
    sdk.SetSdkKey(kSdkKeySetting.Get());
    // The consent flag goes in ahead of InitializeSdk, so initialisation starts with the player's
    // choice already set.
    if (consent == ConsentChoice::Deny) sdk.SetHasUserConsent(false);
    if (consent == ConsentChoice::Accept) sdk.SetHasUserConsent(true);
    sdk.InitializeSdk();
}

void AdsHelper::OnSdkInitializedEvent(const SdkConfiguration&) {
    LogInfo("AdsHelper: ad SDK initialised");
    InitializeInterstitialAds();
    // Requested after the handlers are attached, so that even an immediate result reaches them.
    LoadInterstitial();
    sdkInited = true;
}

void AdsHelper::InitializeInterstitialAds() {
    // A repeated initialised event must not attach the handlers again: with two failure handlers,
    // one failed load would count twice and schedule two retries.
    if (!interstitial_.empty()) return;
    AdSdk& sdk = Sdk();
    interstitial_.emplace_back(sdk, sdk.OnInterstitialLoaded,
                               [this](const std::string& id, const AdInfo& ad) { OnInterstitialLoadedEvent(id, ad); });
    interstitial_.emplace_back(sdk, sdk.OnInterstitialLoadFailed, [this](const std::string& id, const AdErrorInfo& e) {
        OnInterstitialFailedEvent(id, e);
    });
    interstitial_.emplace_back(sdk, sdk.OnInterstitialDisplayFailed,
                               [this](const std::string& id, const AdErrorInfo& e, const AdInfo& ad) {
                                   OnInterstitialFailedToDisplayEvent(id, e, ad);
                               });
    interstitial_.emplace_back(sdk, sdk.OnInterstitialHidden, [this](const std::string& id, const AdInfo& ad) {
        OnInterstitialDismissedEvent(id, ad);
    });
}

void AdsHelper::LoadInterstitial() {
    Sdk().LoadInterstitial(kInterstitialAdUnitIdSetting.Get());
}

void AdsHelper::OnInterstitialLoadedEvent(const std::string&, const AdInfo&) {
    LogInfo("Interstitial loaded (AdsHelper)");
    // The next failure after a success starts again from the shortest delay.
    interstitialRetryAttempt = 0;
}

void AdsHelper::OnInterstitialFailedEvent(const std::string&, const AdErrorInfo& error) {
    // Raised before the delay is computed, so the first failure waits 1 << 1 = 2 seconds, not 1.
    ++interstitialRetryAttempt;
    const double delay = InterstitialRetryDelay(interstitialRetryAttempt);
    LogInfo("Interstitial failed to load with error code: " + error.Text() + " (AdsHelper)");
    CallLater("LoadInterstitial", delay);
}

void AdsHelper::OnInterstitialFailedToDisplayEvent(const std::string&, const AdErrorInfo& error, const AdInfo&) {
    LogInfo("Interstitial failed to display with error code: " + error.Text() + " (AdsHelper)");
    // A failed display reloads at once and leaves the retry count alone; the growing delay applies
    // to failed loads.
    LoadInterstitial();
}

void AdsHelper::OnInterstitialDismissedEvent(const std::string&, const AdInfo&) {
    LogInfo("Interstitial dismissed");
    // Requesting the next ad as soon as this one closes gives it the whole time until the next
    // show to load.
    LoadInterstitial();
}

}  // namespace echo::game
